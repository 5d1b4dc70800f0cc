/*
 * Builds a throw-away Wine prefix on the local disk and edits its system.reg as plain text. The
 * constructor makes the folders and the registry file before it hands the prefix to the platform
 * layer, and the destructor removes the whole tree. Each registry call reads system.reg afresh,
 * finds the key's section by its header line and, when it changes something, writes the whole file
 * back; no registry text is kept between calls.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/posix/prefix.h"
#include "tests/support/scratch.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// system.reg puts a backslash before each backslash and quote: C:\t becomes C:\\t.
std::string Escape(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\\' || ch == '"') out += '\\';
        out += ch;
    }
    return out;
}

std::string KeyLine(Arch arch, const std::string& key) {
    std::string path = key;
    // A 32-bit program's Software keys lie under Wow6432Node in a win64 prefix: Software\X gives
    // the header [Software\\Wow6432Node\\X]. The comparison ignores case, and keys outside
    // Software keep their path.
    if (arch == Arch::Win64 && strncasecmp(path.c_str(), "Software\\", 9) == 0)
        path = "Software\\Wow6432Node\\" + path.substr(9);
    return "[" + Escape(path) + "]";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The start of the key's section (the line after its header) or npos.
size_t FindSection(const std::string& text, const std::string& keyLine) {
    size_t at = 0;
    // The newline ties the match to the start of a line, and the space is the one between the
    // header and its timestamp.
    while ((at = text.find('\n' + keyLine + ' ', at)) != std::string::npos) {
        // The match begins at the newline before the header, so the search for the header's own
        // end starts one further on.
        return text.find('\n', at + 1) + 1;
    }
    return std::string::npos;
}

}  // namespace

Scratch::Scratch(Arch arch) : arch_(arch) {
    prefix_ = MakeTempDir("test");
    if (prefix_.empty()) throw std::runtime_error("mkdtemp");
    fs::create_directories(prefix_ + "/drive_c/t");
    fs::create_directories(prefix_ + "/dosdevices");
    // The target is relative to dosdevices, so it leads to the prefix's own drive_c.
    fs::create_symlink("../drive_c", prefix_ + "/dosdevices/c:");
    WriteText(SystemReg(), std::string("WINE REGISTRY Version 2\n;; All keys relative to "
                                       "REGISTRY\\\\Machine\n\n#arch=") +
                               (arch == Arch::Win64 ? "win64" : "win32") + "\n");
    std::string error;
    // The prefix must be complete by now: folders, drive link and system.reg are all in place.
    if (!platform::posix::UsePrefix(prefix_, &error)) throw std::runtime_error(error);
    root_ = "C:\\t\\";
    localRoot_ = prefix_ + "/drive_c/t/";
}

Scratch::~Scratch() {
    std::error_code ignored;
    // Read-only folders would stop the removal.
    for (auto it = fs::recursive_directory_iterator(prefix_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink()) ::chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
    fs::remove_all(prefix_, ignored);
}

std::string Scratch::Local(const std::string& relative) const {
    std::string path = localRoot_ + relative;
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

void Scratch::MakeDirs(const std::string& relative) { fs::create_directories(Local(relative)); }

bool Scratch::Exists(const std::string& relative) const {
    struct stat st;
    // lstat looks at the link itself, so a link whose target is gone still exists here; Size
    // follows links.
    return ::lstat(Local(relative).c_str(), &st) == 0;
}

int64_t Scratch::Size(const std::string& relative) const {
    struct stat st;
    return ::stat(Local(relative).c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

void Scratch::Resize(const std::string& relative, int64_t size) {
    // There is no O_TRUNC: the bytes up to the new size stay as they were.
    int fd = ::open(Local(relative).c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("resize " + Local(relative));
    ::close(fd);
}

void Scratch::SetReadOnly(const std::string& relative, bool readOnly) {
    struct stat st;
    ::stat(Local(relative).c_str(), &st);
    // Read-only clears every write bit, 0644 to 0444; the way back sets only the owner's, 0444 to
    // 0644.
    mode_t mode = readOnly ? (st.st_mode & ~0222) : (st.st_mode | 0200);
    ::chmod(Local(relative).c_str(), mode & 07777);
}

void Scratch::SetValue(const std::string& key, const std::string& name, const std::string& text) {
    std::string reg = ReadText(SystemReg());
    const std::string keyLine = KeyLine(arch_, key);
    const std::string valueLine = "\"" + Escape(name) + "\"=\"" + Escape(text) + "\"\n";
    size_t section = FindSection(reg, keyLine);
    if (section == std::string::npos) {
        if (!reg.empty() && reg.back() != '\n') reg += '\n';
        // The section starts with a blank line, since the other searches take "\n[" as the end of
        // the section before.
        reg += "\n" + keyLine + " 1700000000\n#time=1da0a0a0a0a0a0a\n" + valueLine;
    } else {
        const std::string prefix = "\"" + Escape(name) + "\"=";
        size_t end = reg.find("\n[", section);
        if (end == std::string::npos) end = reg.size();
        size_t line = reg.find(prefix, section);
        // A match counts only inside this section and at the start of a line; otherwise the value
        // is added as new.
        if (line != std::string::npos && line < end && reg[line - 1] == '\n') {
            size_t lineEnd = reg.find('\n', line);
            reg.replace(line, lineEnd + 1 - line, valueLine);
        } else {
            // A new value goes directly under the header.
            reg.insert(section, valueLine);
        }
    }
    WriteText(SystemReg(), reg);
}

void Scratch::DeleteKey(const std::string& key) {
    std::string reg = ReadText(SystemReg());
    size_t section = FindSection(reg, KeyLine(arch_, key));
    if (section == std::string::npos) return;
    // section - 1 is the newline that ends the header, so searching back from section - 2 finds
    // the newline before the header.
    size_t start = reg.rfind('\n', section - 2) + 1;
    size_t end = reg.find("\n[", section);
    // The next header's bracket is kept; only the text up to it goes.
    end = end == std::string::npos ? reg.size() : end + 1;
    reg.erase(start, end - start);
    WriteText(SystemReg(), reg);
}

std::string Scratch::Value(const std::string& key, const std::string& name) const {
    const std::string reg = ReadText(SystemReg());
    size_t section = FindSection(reg, KeyLine(arch_, key));
    if (section == std::string::npos) return "<missing>";
    size_t end = reg.find("\n[", section);
    if (end == std::string::npos) end = reg.size();
    const std::string prefix = "\"" + Escape(name) + "\"=\"";
    size_t line = reg.find(prefix, section);
    if (line == std::string::npos || line > end) return "<missing>";
    std::string value;
    // Stops at the first quote that is not escaped; after a backslash the next character is taken
    // as it is, so C:\\t reads as C:\t.
    for (size_t i = line + prefix.size(); i < reg.size() && reg[i] != '"'; ++i) {
        if (reg[i] == '\\') ++i;
        value += reg[i];
    }
    return value;
}

}  // namespace testsupport
