/*
 * Turns folders on disk into Tree maps from relative path to a short text of kind, mode and
 * content digest, so that two states can be compared as plain data. ReadTree gathers such a map
 * through Walk; ConversionPart and WithoutScratch narrow it, Differences reports how two maps
 * differ, and HoldsBytes looks for known content by its digest. CopyPrefix, RemoveTree, ReadFile
 * and WriteFile act on the disk itself. Most failed system calls end in an exception from Fail,
 * while an unreadable file is recorded as a value instead.
 */
#include "tests/sweep/tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace sweep {
namespace {

constexpr const char* kRecord = "iraq/backup/record.txt";
constexpr const char* kLock = "Zorvane.lock";
constexpr const char* kRegistry = "<system.reg>";
// The places a conversion writes, relative to the JF18 folder.
constexpr const char* kConversionPlaces[] = {"iraq", "iraqMission", "ncape/objects"};

// Reads errno, so it has to be called right after the failing call, before another one can
// overwrite it.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Sorted because readdir promises no order. The folder is closed before the names are returned, so
// callers can recurse into it or delete from it without disturbing an open listing.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) Fail("cannot list", folder);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Depends on order: the running hash is shifted into the new value, so the same pieces in another
// sequence give another result.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdULL;
}

// Size and hash of a file's bytes, read in large pieces.
std::string FileDigest(const std::string& path) {
    // With O_NOFOLLOW a link as the last part of the path fails to open and gives "unreadable"
    // instead of the digest of its target.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "unreadable";
    // The piece size is part of the digest, since each piece is hashed separately and then mixed
    // in. BytesDigest has to cut at the same 1 << 20 bytes for the two to agree.
    static thread_local std::vector<char> buffer(1 << 20);
    uint64_t h = 0, size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            ::close(fd);
            return "unreadable";
        }
        if (n == 0) break;
        h = Mix(h, std::hash<std::string_view>{}(std::string_view(buffer.data(), n)));
        size += static_cast<uint64_t>(n);
    }
    ::close(fd);
    // At most 20 digits, a space, 16 hex digits and the terminator, 38 bytes in all.
    char text[48];
    std::snprintf(text, sizeof text, "%llu %016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(h));
    return text;
}

void Walk(const std::string& root, const std::string& relative, Tree& tree) {
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    for (const std::string& name : Entries(folder)) {
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        const std::string path = root + "/" + rel;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) Fail("cannot stat", path);
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        // Compared with the whole relative path, so only an entry directly under the root is left
        // out; the same name deeper down is recorded.
        if (rel == kLock) continue;
        if (S_ISDIR(st.st_mode)) {
            tree[rel] = std::string("folder ") + mode;
            Walk(root, rel, tree);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            tree[rel] = "link -> " + std::string(target, n > 0 ? n : 0);
        } else if (S_ISREG(st.st_mode)) {
            // Only the presence of the record is noted, so a change to its bytes or mode never
            // shows as a difference.
            tree[rel] = rel == kRecord ? std::string("file (the record)")
                                       : std::string("file ") + mode + " " + FileDigest(path);
        } else {
            tree[rel] = "other";
        }
    }
}

bool InConversionPlace(const std::string& path) {
    for (const char* place : kConversionPlaces) {
        const size_t n = std::strlen(place);
        // The end or a slash must follow the match: "iraq/a" belongs to "iraq", but
        // "iraqMission/a" has 'M' at index 4 and matches only through its own entry.
        if (path.compare(0, n, place) == 0 && (path.size() == n || path[n] == '/')) return true;
    }
    return false;
}

void CopyFileBytes(const std::string& from, const std::string& to, mode_t mode) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) Fail("cannot read", from);
    // O_EXCL refuses a target that already exists. The file starts as 0600 and gets its real mode
    // from fchmod after the copy, which the umask does not alter.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) Fail("cannot make", to);
    for (;;) {
        // Null offsets make both descriptors advance by themselves, so each round continues where
        // the last stopped, until 0 marks the end of the input.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n < 0) Fail("cannot copy to", to);
        if (n == 0) break;
    }
    ::fchmod(out, mode & 07777);
    ::close(in);
    // Some write errors surface only on close, so its result counts as part of the copy.
    if (::close(out) != 0) Fail("cannot write", to);
}

// `from` copied to `to`: links as links, files byte for byte, except that
// below the folder `linked` (and everywhere with `link`) files are linked.
void CopyFolder(const std::string& from, const std::string& to, const std::string& linked,
                bool link = false) {
    for (const std::string& name : Entries(from)) {
        const std::string source = from + "/" + name, target = to + "/" + name;
        struct stat st;
        if (::lstat(source.c_str(), &st) != 0) Fail("cannot stat", source);
        if (S_ISDIR(st.st_mode)) {
            if (::mkdir(target.c_str(), st.st_mode & 07777) != 0) Fail("cannot make", target);
            // Once on, linking is passed down to the whole subtree. The test compares text, so
            // `linked` must be spelled as `from` plus the names below it.
            CopyFolder(source, target, linked, link || source == linked);
        } else if (S_ISLNK(st.st_mode)) {
            char buffer[4096];
            const ssize_t n = ::readlink(source.c_str(), buffer, sizeof buffer);
            if (n < 0 || ::symlink(std::string(buffer, n).c_str(), target.c_str()) != 0)
                Fail("cannot copy the link", source);
        } else if (link) {
            // A hard link shares bytes and mode with the source, so writing in place through
            // either name changes both. It also needs both folders on one file system.
            if (::link(source.c_str(), target.c_str()) != 0) Fail("cannot link", target);
        } else {
            CopyFileBytes(source, target, st.st_mode);
        }
    }
}

}  // namespace

Tree ReadTree(const std::string& prefix) {
    Tree tree;
    const std::string root = prefix + "/" + kJf18Folder;
    struct stat st;
    // A missing folder yields no entries rather than an error.
    if (::lstat(root.c_str(), &st) == 0) Walk(root, "", tree);
    const std::string registry = prefix + "/system.reg";
    if (::lstat(registry.c_str(), &st) == 0) tree[kRegistry] = "file " + FileDigest(registry);
    return tree;
}

Tree ConversionPart(const Tree& tree) {
    Tree part;
    for (const auto& [path, value] : tree)
        if (InConversionPlace(path)) part[path] = value;
    return part;
}

Tree WithoutScratch(const Tree& tree) {
    Tree kept;
    for (const auto& [path, value] : tree) {
        const size_t slash = path.rfind('/');
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        // Four characters, six letters or digits and ".tmp" make 14, as in "~zrvA1b2C3.tmp". Only
        // the last path component is tested, so entries inside a folder with such a name are kept.
        const bool scratch = name.size() == 14 && name.compare(0, 4, "~zrv") == 0 &&
                             name.compare(10, 4, ".tmp") == 0 &&
                             std::all_of(name.begin() + 4, name.begin() + 10,
                                         [](char c) { return std::isalnum(c & 0xff) != 0; });
        if (!scratch) kept[path] = value;
    }
    return kept;
}

// Empty when the trees match. Missing and changed paths come before added ones, so the limit cuts
// added ones first; 12 differences with a limit of 10 give ten lines and "and 2 more".
std::string Differences(const Tree& expected, const Tree& found, int limit) {
    std::vector<std::string> lines;
    for (const auto& [path, value] : expected) {
        const auto it = found.find(path);
        if (it == found.end())
            lines.push_back("  " + path + " missing");
        else if (it->second != value)
            lines.push_back("  " + path + " changed (" + it->second + ", not " + value + ")");
    }
    for (const auto& [path, value] : found)
        if (!expected.count(path)) lines.push_back("  " + path + " added (" + value + ")");
    std::string out;
    for (int i = 0; i < static_cast<int>(lines.size()) && i < limit; ++i) out += lines[i] + "\n";
    if (static_cast<int>(lines.size()) > limit)
        out += "  and " + std::to_string(lines.size() - limit) + " more\n";
    return out;
}

std::string BytesDigest(const std::string& bytes) {
    uint64_t h = 0;
    for (size_t at = 0; at < bytes.size(); at += (1 << 20))
        h = Mix(h, std::hash<std::string_view>{}(std::string_view(bytes).substr(
                       at, std::min<size_t>(1 << 20, bytes.size() - at))));
    char text[48];
    std::snprintf(text, sizeof text, "%zu %016llx", bytes.size(),
                  static_cast<unsigned long long>(h));
    return text;
}

// Compares the tail of each value, where FileDigest's text stands. The space required before it
// keeps a digest starting "5 " from matching inside one starting "15 ". The record carries no
// digest, so its content is never found.
bool HoldsBytes(const Tree& tree, const std::string& bytes) {
    const std::string digest = BytesDigest(bytes);
    for (const auto& [path, value] : tree)
        if (value.size() > digest.size() &&
            value.compare(value.size() - digest.size(), digest.size(), digest) == 0 &&
            value[value.size() - digest.size() - 1] == ' ')
            return true;
    return false;
}

bool HoldsBytesAt(const Tree& tree, const std::string& path, const std::string& bytes) {
    const auto it = tree.find(path);
    if (it == tree.end()) return false;
    const std::string digest = BytesDigest(bytes);
    const std::string& value = it->second;
    return value.size() > digest.size() &&
           value.compare(value.size() - digest.size(), digest.size(), digest) == 0;
}

// `to` must not exist yet, though its parent must. Files below the kJf15Folder folder are linked
// instead of copied.
void CopyPrefix(const std::string& from, const std::string& to) {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) Fail("cannot stat", from);
    if (::mkdir(to.c_str(), st.st_mode & 07777) != 0) Fail("cannot make", to);
    CopyFolder(from, to, from + "/" + kJf15Folder);
}

void RemoveTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.c_str(), 0700);  // a run may leave a folder without write access
        // Children go first because rmdir removes only empty folders. Links are unlinked
        // themselves, never followed.
        for (const std::string& name : Entries(path)) RemoveTree(path + "/" + name);
        if (::rmdir(path.c_str()) != 0) Fail("cannot remove", path);
    } else if (::unlink(path.c_str()) != 0) {
        Fail("cannot remove", path);
    }
}

// Folds every path and value into one text and digests that, so a changed name, mode or content
// alters the result. Unlike ReadTree, it throws when the folder is missing.
std::string Jf15Digest(const std::string& prefix) {
    Tree tree;
    Walk(prefix + "/" + kJf15Folder, "", tree);
    std::string all;
    for (const auto& [path, value] : tree) all += path + " " + value + "\n";
    return BytesDigest(all);
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
        std::fclose(in);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) Fail("cannot write", path);
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first so that the file is closed even after a short write, and so that a
    // failed flush is reported too.
    if (std::fclose(out) != 0 || !whole) Fail("cannot write", path);
}

}  // namespace sweep
