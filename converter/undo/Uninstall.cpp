#include "converter/undo/Uninstall.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "converter/install/RegistryInfo.h"
#include "converter/shell/StepContext.h"
#include "converter/shell/Theatre.h"
#include "converter/undo/BackupRecord.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/registry.h"

namespace undo {
namespace {

using Path = char[platform::kPathSize];

bool Exists(const char* path) {
    return platform::GetAttributes(path) != platform::kInvalidAttributes;
}

using platform::IsFile;

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool SameContents(const char* a, const char* b) {
    FILE* fa = platform::OpenStream(a, "rb");
    FILE* fb = platform::OpenStream(b, "rb");
    bool same = fa != nullptr && fb != nullptr;
    static char ba[1 << 16], bb[1 << 16];
    while (same) {
        const std::size_t na = std::fread(ba, 1, sizeof ba, fa);
        const std::size_t nb = std::fread(bb, 1, sizeof bb, fb);
        same = na == nb && std::memcmp(ba, bb, na) == 0;
        if (na == 0) break;
    }
    if (fa != nullptr) std::fclose(fa);
    if (fb != nullptr) std::fclose(fb);
    return same;
}

// The names of a folder's entries, "." and ".." left out.
std::vector<std::string> List(const char* folder) {
    std::vector<std::string> names;
    Path pattern;
    if (!platform::JoinPath(pattern, {folder, "*.*"})) return names;
    std::string name;
    platform::FindHandle* search = platform::FindFirst(pattern, &name);
    if (search == nullptr) return names;
    do {
        if (name != "." && name != "..") names.push_back(name);
    } while (platform::FindNext(search, &name));
    platform::FindEnd(search);
    return names;
}

bool IsActive(const char* worldPath, const char* theatre) {
    std::string active = worldPath, ours = theatre;
    if (!active.empty() && active.back() != '\\') active += '\\';
    return SameTextIgnoringCase(active, ours);
}

class Undo {
public:
    Undo(platform::Dialog& dialog, int listId, platform::RunLock* lock)
        : dialog_(dialog), listId_(listId), lock_(lock) {}

    UndoResult Run();

private:
    template <typename... Args>
    void Log(const char* format, Args... args) {
        StepLog(&dialog_, listId_, format, args...);
    }
    UndoResult Finish(UndoResult result, const std::string& message) {
        dialog_.ShowMessage(message.c_str());
        return result;
    }
    UndoResult Stop(const char* path, const char* what) {
        Log("  Cannot %s %s", what, path);
        return Finish(UndoResult::Stopped,
                      std::string("The undo stopped: ") + path + " could not be " + what +
                          "d. Nothing of JF18's own is lost: run the undo again once the file "
                          "can be written (free some disk space, close the game).");
    }
    bool Remove(const char* path) {
        platform::SetAttributes(path, platform::kAttrNormal);
        return platform::RemoveFile(path);
    }
    bool HasOutputs() const;
    bool GiveBack(UndoResult* stopped);
    bool RemoveTheatreFiles(UndoResult* stopped);
    void RemoveBackup();
    int ReportLeft(const char* folder, bool descend);

    platform::Dialog& dialog_;
    int listId_;
    platform::RunLock* lock_;
    Path install_ = {};
    Path theatre_ = {};
    Path mission_ = {};
    Path backup_ = {};
    BackupRecord record_;
};

bool Undo::HasOutputs() const {
    for (const std::string& name : TheatreOutputs(TheatreName)) {
        Path path;
        if (platform::JoinPath(path, {theatre_, name.c_str()}) && Exists(path)) return true;
    }
    return false;
}

// Every kept original back in place, every file created outside removed.
// The kept copies stay until all are back, so a second run can finish.
bool Undo::GiveBack(UndoResult* stopped) {
    for (const std::string& relative : record_.kept) {
        Path kept, destination;
        if (!platform::JoinPath(kept, {backup_, FileNameOf(relative).c_str()}) ||
            !platform::JoinPath(destination, {install_, relative.c_str()}))
            continue;
        // A kept copy missing: an undo before this one gave it back and began
        // clearing the backup.
        if (!IsFile(kept)) continue;
        if (IsFile(destination) && SameContents(kept, destination)) continue;
        if (Exists(destination)) platform::SetAttributes(destination, platform::kAttrNormal);
        if (!platform::CopyFileWhole(kept, destination, true)) {
            *stopped = Stop(destination, "restore");
            return false;
        }
        Log("  Restored %s", destination);
    }
    // One line per folder: the files JF18 did not have are many.
    std::vector<std::pair<std::string, int>> removed;
    for (const std::string& relative : record_.created) {
        Path path;
        if (!platform::JoinPath(path, {install_, relative.c_str()}) || !Exists(path)) continue;
        if (!Remove(path)) {
            *stopped = Stop(path, "remove");
            return false;
        }
        const std::string folder(path, std::strrchr(path, '\\') + 1);
        if (removed.empty() || removed.back().first != folder) removed.emplace_back(folder, 0);
        ++removed.back().second;
    }
    for (const auto& [folder, count] : removed)
        Log("  Removed %d files that the conversion added to %s", count, folder.c_str());
    return true;
}

bool Undo::RemoveTheatreFiles(UndoResult* stopped) {
    const std::vector<std::string> outputs = TheatreOutputs(TheatreName);
    std::vector<std::string> paths;
    for (const std::string& name : outputs) paths.push_back(std::string(theatre_) + name);
    // (Temporary files a killed run left were removed with the run lock taken.)
    for (const std::string& relative : record_.copied)
        paths.push_back(std::string(install_) + relative);

    int removed = 0;
    for (const std::string& path : paths) {
        if (path.size() >= platform::kPathSize || !IsFile(path.c_str())) continue;
        if (!Remove(path.c_str())) {
            *stopped = Stop(path.c_str(), "remove");
            return false;
        }
        ++removed;
    }
    if (removed > 0) Log("  Removed %d files of the converted theatre from %s", removed, theatre_);
    return true;
}

// The kept copies and leftovers first, the record last: while it is there, a
// second run knows what to finish.
void Undo::RemoveBackup() {
    Path record;
    platform::JoinPath(record, {backup_, kRecordName});
    for (const std::string& entry : List(backup_)) {
        Path path;
        if (platform::JoinPath(path, {backup_, entry.c_str()}) && IsFile(path) &&
            !SameTextIgnoringCase(entry, kRecordName))
            Remove(path);
    }
    if (IsFile(record)) Remove(record);
    platform::RemoveEmptyDirectory(backup_);
    Path plugin;
    if (platform::JoinPath(plugin, {theatre_, "plugin\\"})) platform::RemoveEmptyDirectory(plugin);
    platform::RemoveEmptyDirectory(theatre_);
    platform::RemoveEmptyDirectory(mission_);
}

// Logs what is still in `folder` (and in its sub-folders, with `descend`).
int Undo::ReportLeft(const char* folder, bool descend) {
    int left = 0;
    for (const std::string& entry : List(folder)) {
        Path path;
        if (!platform::JoinPath(path, {folder, entry.c_str()})) continue;
        if (IsFile(path)) {
            Log("  Left %s", path);
            ++left;
        } else if (descend) {
            Path sub;
            if (platform::JoinPath(sub, {path, "\\"})) left += ReportLeft(sub, true);
        }
    }
    return left;
}

UndoResult Undo::Run() {
    Log("Undo: giving JF18 back as it was before the conversion");
    Path worldPath = {};
    platform::RegKey* key = platform::RegOpen(kF18Key, platform::RegAccess::Read);
    const bool read =
        key != nullptr && platform::RegReadString(key, "WorldPath", worldPath, sizeof worldPath);
    if (key != nullptr) platform::RegClose(key);
    std::strcpy(install_, worldPath);
    if (!read || !platform::CutToInstallDirectory(install_))
        return Finish(UndoResult::Refused, kUndoNoJF18Message);
    const std::string missionName = std::string(TheatreName) + "Mission\\";
    if (!platform::JoinPath(theatre_, {install_, TheatreName, "\\"}) ||
        !platform::JoinPath(mission_, {install_, missionName.c_str()}) ||
        !platform::JoinPath(backup_, {theatre_, kBackupFolder}))
        return Finish(UndoResult::Refused, kUndoPathTooLongMessage);

    if (IsActive(worldPath, theatre_)) return Finish(UndoResult::Refused, kUndoActiveMessage);

    if (!ReadRecord(theatre_, &record_)) {
        if (!Exists(theatre_) && !Exists(mission_))
            return Finish(UndoResult::NothingToUndo,
                          std::string("There is nothing to undo: JF18 has no converted theatre (") +
                              theatre_ + ").");
        // Without the record, files in the backup could be JF18's own: never
        // cleared blindly.
        if (HasOutputs() || !List(backup_).empty())
            return Finish(UndoResult::Refused,
                          std::string("No backup in ") + backup_ +
                              ": this theatre was converted without one, so JF18's object "
                              "files cannot be given back. Nothing was changed.");
    }

    UndoResult stopped = UndoResult::Stopped;
    if (!GiveBack(&stopped) || !RemoveTheatreFiles(&stopped)) return stopped;
    RemoveBackup();
    const int left = ReportLeft(theatre_, true) + ReportLeft(mission_, true);
    // The lock file is the tools' own too; it goes while still held, so no
    // other run can take it between the two.
    Path lockFile;
    if (lock_ != nullptr && lock_->Held() &&
        platform::JoinPath(lockFile, {install_, platform::kRunLockName})) {
        platform::RemoveFile(lockFile);
        lock_->Release();
    }
    Log("Undo complete");
    std::string message = kUndoDoneMessage;
    if (left > 0)
        message += " " + std::to_string(left) +
                   (left == 1 ? " file that the converter did not write was"
                              : " files that the converter did not write were") +
                   " left where the player put them; the log names them.";
    if (record_.earlier)
        message +=
            " The object files that a conversion made before the backup replaced in "
            "ncape\\objects could not be given back.";
    return Finish(UndoResult::Done, message);
}

}  // namespace

UndoResult UninstallConversion(platform::Dialog& dialog, int listId, platform::RunLock* lock) {
    return Undo(dialog, listId, lock).Run();
}

}  // namespace undo
