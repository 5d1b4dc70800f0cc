/*
 * Stores a BackupRecord as a line-based text file and loads it again. WriteRecord builds the full
 * text in memory, one prefixed line for each entry; ReadRecord splits the lines on the same
 * prefixes and admits a path only after SafeRelative and Names have passed it. Both get the file's
 * place from RecordPath, so they work on the same one.
 */
#include "converter/undo/BackupRecord.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/path_text.h"

namespace undo {
namespace {

// The trailing space belongs to the prefix: cutting "kept " from "kept a\b" leaves "a\b". kEarlier
// has no path and must match a whole line.
constexpr const char* kKept = "kept ";
constexpr const char* kCreated = "created ";
constexpr const char* kCopied = "copied ";
constexpr const char* kEarlier = "earlier";

// A record lives in the player's folder: a path in it must stay below the
// installation directory, so an edited record cannot point the undo elsewhere.
bool SafeRelative(const std::string& path) {
    if (path.empty() || path.size() >= platform::kPathSize) return false;
    // A colon could name a drive; refusing "/" leaves the backslash as the one separator to split
    // on below.
    if (path.find_first_of(":/") != std::string::npos) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string part = path.substr(start, end - start);
        // An empty part means a leading, doubled or trailing backslash. "a\..\b" fails at its
        // second part.
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool RecordPath(const char* newWorldPath, char* out) {
    return platform::JoinPath(out, {newWorldPath, kBackupFolder, kRecordName});
}

// Windows names ignore case (ASCII letters, as the game files use).
bool SameText(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
        // Stops at a shared terminator, so n may exceed both lengths.
        if (a[i] == '\0') return true;
    }
    return true;
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

bool BackupRecord::Names(const std::vector<std::string>& list, const std::string& path) const {
    // The extra character compares the terminator too, so entry "a\b" does not match "a\bc".
    for (const std::string& entry : list)
        if (SameText(entry.c_str(), path.c_str(), entry.size() + 1)) return true;
    return false;
}

std::string FileNameOf(const std::string& relative) {
    const std::size_t slash = relative.rfind('\\');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

std::string RelativeTo(const char* installDirectory, const char* path) {
    const std::size_t n = std::strlen(installDirectory);
    // With "C:\J\" and "c:\j\a\b", n is 5 and the result is "a\b"; the directory must bring its
    // closing backslash.
    if (n == 0 || std::strlen(path) < n || !SameText(installDirectory, path, n)) return "";
    return path + n;
}

// The record is emptied first, so a false return leaves no old entries in it.
bool ReadRecord(const char* newWorldPath, BackupRecord* record) {
    *record = BackupRecord{};
    char path[platform::kPathSize];
    if (!RecordPath(newWorldPath, path)) return false;
    FILE* in = platform::OpenStream(path, "rb");
    if (in == nullptr) return false;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line == kEarlier) record->earlier = true;
        for (auto [prefix, list] :
             {std::pair{kKept, &record->kept}, std::pair{kCreated, &record->created},
              std::pair{kCopied, &record->copied}}) {
            if (!StartsWith(line, prefix)) continue;
            const std::string relative = line.substr(std::strlen(prefix));
            // Duplicates that differ only in case are dropped; the first spelling stays.
            if (SafeRelative(relative) && !record->Names(*list, relative))
                list->push_back(relative);
        }
    }
    std::fclose(in);
    return true;
}

bool WriteRecord(const char* newWorldPath, const BackupRecord& record) {
    char path[platform::kPathSize];
    if (!RecordPath(newWorldPath, path)) return false;
    // Lines starting with ";" match no prefix, so ReadRecord passes over them.
    std::string text =
        "; ZRV_Iraq: what the conversion changed in the JF18 folder, relative to it.\r\n"
        "; \"kept\": the original is in this folder; \"created\": JF18 had no such file;\r\n"
        "; \"copied\": a plug-in file the converter put in the theatre.\r\n"
        "; Undo with \"zrv-iraq --uninstall\" or ZRV_Iraq.exe's window menu.\r\n";
    if (record.earlier) text += std::string(kEarlier) + "\r\n";
    for (auto [prefix, list] :
         {std::pair{kKept, &record.kept}, std::pair{kCreated, &record.created},
          std::pair{kCopied, &record.copied}})
        for (const std::string& entry : *list) text += prefix + entry + "\r\n";
    return platform::WriteFileWhole(path, text.data(), text.size());
}

}  // namespace undo
