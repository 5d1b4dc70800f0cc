#include "converter/undo/Uninstall.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "installation/active_theatre.h"
#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "installation/install_folder.h"
#include "installation/run_lock.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "installation/program_names.h"

namespace undo {
namespace {

using installation::BackupRecord;
using installation::FileMatches;
using installation::FileNameOf;
using installation::RecordEntry;
using installation::SameName;
using platform::Exists;
using platform::IsFile;
using platform::IsLink;
using platform::ReachedWithoutLinks;
using Path = char[platform::kPathSize];

// Room for a whole path (up to 199 characters) after its indent: a line of
// the undo never cuts the path it names.
constexpr std::size_t kLineSize = platform::kPathSize + 8;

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

// Any part of the converted theatre still active (a switch stopped half way
// leaves one value, a data file or the side names on it) keeps the undo out.
bool IsActive(const char* install) { return installation::ConvertedTheatreActive(install); }

// A file as the conversion left it: a plain file (never a link put in its
// place) with the recorded size and crc32.
bool AsLeft(const char* path, const installation::Fingerprint& recorded) {
    return IsFile(path) && !IsLink(path) && FileMatches(path, recorded);
}

class Undo {
public:
    Undo(platform::Dialog& dialog, int listId, platform::RunLock* lock)
        : dialog_(dialog), listId_(listId), lock_(lock) {}

    UndoResult Run();

private:
    template <typename... Args>
    void Log(const char* format, Args... args) {
        char line[kLineSize];
        std::snprintf(line, sizeof line, format, args...);
        dialog_.AddLine(listId_, line);
    }
    // What happened, then the path it concerns on a line of its own, so that
    // neither is cut at the log list's right edge.
    void LogAbout(const char* what, const char* path) {
        Log("%s", what);
        Log("    %s", path);
    }
    UndoResult Finish(UndoResult result, const std::string& message) {
        // Refused: nothing changed, the player has something to do first.
        // Stopped: part of JF18 is still to be given back.
        const platform::MessageKind kind =
            result == UndoResult::Stopped   ? platform::MessageKind::Error
            : result == UndoResult::Refused ? platform::MessageKind::Warning
                                            : platform::MessageKind::Information;
        dialog_.ShowMessage(message.c_str(), kind);
        return result;
    }
    UndoResult Stop(const char* path, const char* what) {
        const int error = errno;  // the failed call's, before the log line's
        LogAbout((std::string("  Cannot ") + what).c_str(), path);
        // Advice for the cause at hand: a folder in the way wants moving,
        // not disk space.
        const char* advice = error == EISDIR || error == ENOTEMPTY || error == EEXIST
                                 ? "move the folder in its place out of the way"
                             : error == ENOSPC ? "free some disk space"
                             : error == EBUSY || error == ETXTBSY
                                 ? "close the program that holds it open (the game, an editor)"
                             : error == EACCES || error == EPERM || error == EROFS
                                 ? "make it and its folder writable for you"
                                 : "mend the cause named here";
        return Finish(UndoResult::Stopped,
                      std::string("The undo stopped:\n") + path + "\ncould not be " + what +
                          "d: " + platform::ErrorText(error) + ". Nothing of JF18's own is lost: " +
                          advice + ", then run the undo again.");
    }
    bool Remove(const char* path) {
        platform::SetAttributes(path, platform::kAttrNormal);
        return platform::RemoveFile(path);
    }
    // A file the record names that is no longer as the conversion left it.
    // (A record of the first form has no sizes and crc32s: nothing it names
    // is proven the conversion's.)
    void LeftChanged(const std::string& path, bool proven = true) {
        LogAbout(proven ? "  Left (changed since the conversion):"
                        : "  Left (not proven the conversion's):",
                 path.c_str());
        if (logged_.insert(path).second) ++left_;
    }
    // The steps before any change, each the result the undo ends with when
    // it ends there. JF18's folders that the undo works in:
    std::optional<UndoResult> FindFolders();
    // The converted theatre active, or a link among those folders:
    std::optional<UndoResult> Refusal();
    // The backup's record read, and the entries it ignores logged. Without
    // one, nothing to undo when there is no converted theatre, and a refusal
    // when what is there could be JF18's own:
    std::optional<UndoResult> ReadTheRecord();
    void RemoveLockFile();
    std::string DoneMessage() const;
    const char* LinkAmongFolders() const;
    bool HasOutputs() const;
    bool GiveBack(UndoResult* stopped);
    bool RemoveAdded(UndoResult* stopped);
    bool RemoveTheatreFiles(UndoResult* stopped);
    void RemoveBackup();
    void ReportLeft(const char* folder, bool descend);

    platform::Dialog& dialog_;
    int listId_;
    platform::RunLock* lock_;
    Path install_ = {};
    Path theatre_ = {};
    Path mission_ = {};
    Path backup_ = {};
    Path plugin_ = {};
    Path objects_ = {};
    BackupRecord record_;
    std::set<std::string> held_;    // kept copies that stay: their place changed
    std::set<std::string> logged_;  // files named as left
    int left_ = 0;
    int originals_ = 0;  // JF18's own kept as <name>.jf18
    std::string record_path_;
};

// The first folder the undo works in that is a link, or is reached through
// one below the JF18 folder (where a removal would act on another place).
const char* Undo::LinkAmongFolders() const {
    for (const char* folder : {theatre_, backup_, plugin_, mission_, objects_})
        if (Exists(folder) && (IsLink(folder) || !ReachedWithoutLinks(install_, folder)))
            return folder;
    return nullptr;
}

bool Undo::HasOutputs() const {
    for (const std::string& name : installation::TheatreOutputs()) {
        Path path;
        if (platform::JoinPath(path, {theatre_, name.c_str()}) && Exists(path)) return true;
    }
    return false;
}

// Every kept original back in place where the conversion's file still is.
// The kept copies stay until all are back, so a second run can finish.
bool Undo::GiveBack(UndoResult* stopped) {
    for (const RecordEntry& entry : record_.kept) {
        Path kept, destination;
        if (!platform::JoinPath(kept, {backup_, FileNameOf(entry.path).c_str()}) ||
            !platform::JoinPath(destination, {install_, entry.path.c_str()}))
            continue;
        // A kept copy missing: an undo before this one gave it back and began
        // clearing the backup.
        if (!IsFile(kept)) continue;
        if (!AsLeft(kept, entry.file)) {
            held_.insert(kept);  // not the copy the conversion kept; the report names it
            if (!entry.file.Known() && Exists(destination)) LeftChanged(destination, false);
            continue;
        }
        if (AsLeft(destination, entry.file)) continue;  // back already
        // A player's own file there stays; anything else in the way (a
        // folder) stops the undo below, with the kept copy still kept.
        if (IsFile(destination) && !AsLeft(destination, entry.placed)) {
            LeftChanged(destination);
            held_.insert(kept);
            continue;
        }
        if (Exists(destination)) platform::SetAttributes(destination, platform::kAttrNormal);
        if (!platform::CopyFileWhole(kept, destination, true)) {
            *stopped = Stop(destination, "restore");
            return false;
        }
        LogAbout("  Restored", destination);
    }
    return true;
}

// The files the conversion created outside the theatre, one line per folder:
// they are many.
bool Undo::RemoveAdded(UndoResult* stopped) {
    std::vector<std::pair<std::string, int>> removed;
    for (const RecordEntry& entry : record_.created) {
        Path path;
        if (!platform::JoinPath(path, {install_, entry.path.c_str()}) || !Exists(path)) continue;
        if (!AsLeft(path, entry.file)) {
            LeftChanged(path, entry.file.Known());
            continue;
        }
        if (!Remove(path)) {
            *stopped = Stop(path, "remove");
            return false;
        }
        const std::string folder(path, std::strrchr(path, '\\') + 1);
        if (removed.empty() || removed.back().first != folder) removed.emplace_back(folder, 0);
        ++removed.back().second;
    }
    for (const auto& [folder, count] : removed)
        LogAbout(
            ("  Removed " + std::to_string(count) + " files that the conversion added to").c_str(),
            folder.c_str());
    return true;
}

// The theatre's outputs: as the completion mark has them, or all of them when
// there is no mark (a conversion that did not finish, begun with this
// record); then the plug-in copies as the record has them.
bool Undo::RemoveTheatreFiles(UndoResult* stopped) {
    std::vector<std::pair<std::string, const installation::Fingerprint*>> files;
    // With a mark, an output it does not name was not the conversion's.
    static const installation::Fingerprint kNotOurs;
    for (const std::string& name : installation::TheatreOutputs()) {
        const RecordEntry* mark =
            BackupRecord::Find(record_.outputs, std::string(installation::kTheatre) + "\\" + name);
        files.emplace_back(std::string(theatre_) + name, mark != nullptr           ? &mark->file
                                                         : record_.outputs.empty() ? nullptr
                                                                                   : &kNotOurs);
    }
    // (Temporary files a killed run left were removed with the run lock taken.)
    for (const RecordEntry& entry : record_.copied)
        files.emplace_back(std::string(install_) + entry.path, &entry.file);

    int removed = 0;
    for (const auto& [path, recorded] : files) {
        if (path.size() >= platform::kPathSize || !Exists(path.c_str())) continue;
        if (recorded != nullptr ? !AsLeft(path.c_str(), *recorded)
                                : !IsFile(path.c_str()) || IsLink(path.c_str())) {
            LeftChanged(path, recorded == nullptr || recorded->Known() || recorded == &kNotOurs);
            continue;
        }
        if (!Remove(path.c_str())) {
            *stopped = Stop(path.c_str(), "remove");
            return false;
        }
        ++removed;
    }
    if (removed > 0)
        LogAbout(("  Removed " + std::to_string(removed) + " files of the converted theatre from")
                     .c_str(),
                 theatre_);
    return true;
}

// The kept copies that are back in place first, the record last: while it
// is there, a second run knows what to finish. Nothing else in the backup
// folder is touched.
void Undo::RemoveBackup() {
    for (const RecordEntry& entry : record_.kept) {
        Path kept, destination;
        if (!platform::JoinPath(kept, {backup_, FileNameOf(entry.path).c_str()}) ||
            !platform::JoinPath(destination, {install_, entry.path.c_str()}))
            continue;
        if (held_.count(kept) == 0 && AsLeft(kept, entry.file) && AsLeft(destination, entry.file))
            Remove(kept);
    }
    // JF18's own files kept beside the player's versions stay, and so does
    // the record that says what they are.
    for (const RecordEntry& entry : record_.originals) {
        Path original;
        if (platform::JoinPath(original, {backup_, FileNameOf(entry.path).c_str(),
                                          installation::kOriginalSuffix}) &&
            AsLeft(original, entry.file)) {
            LogAbout("  Kept JF18's own, which the player had replaced:", original);
            logged_.insert(original);
            ++originals_;
        }
    }
    Path record = {};
    if (held_.empty() && originals_ == 0 && installation::RecordPathOf(theatre_, record) &&
        IsFile(record))
        Remove(record);
    platform::RemoveEmptyDirectory(backup_);
    platform::RemoveEmptyDirectory(plugin_);
    platform::RemoveEmptyDirectory(theatre_);
    platform::RemoveEmptyDirectory(mission_);
}

// Logs what is still in `folder` (and in its sub-folders, with `descend`).
void Undo::ReportLeft(const char* folder, bool descend) {
    for (const std::string& entry : List(folder)) {
        Path path;
        if (!platform::JoinPath(path, {folder, entry.c_str()})) continue;
        if (IsFile(path)) {
            if (SameName(path, record_path_)) continue;  // kept with what it names
            if (logged_.insert(path).second) {
                LogAbout("  Left", path);
                ++left_;
            }
        } else if (descend) {
            Path sub;
            if (platform::JoinPath(sub, {path, "\\"})) ReportLeft(sub, true);
        }
    }
}

std::optional<UndoResult> Undo::FindFolders() {
    Path worldPath = {};
    if (!installation::ReadJF18Installation(worldPath, install_))
        return Finish(UndoResult::Refused, kUndoNoJF18Message);
    const std::string theatreName = installation::kTheatre;
    const std::string missionName = std::string(installation::kMissionFolder) + "\\";
    const std::string objectsName = std::string(installation::kOwnTheatre) + "\\objects\\";
    if (!platform::JoinPath(theatre_, {install_, theatreName.c_str(), "\\"}) ||
        !platform::JoinPath(mission_, {install_, missionName.c_str()}) ||
        !platform::JoinPath(objects_, {install_, objectsName.c_str()}) ||
        !installation::BackupFolderOf(theatre_, backup_) ||
        !platform::JoinPath(plugin_, {theatre_, "plugin\\"}))
        return Finish(UndoResult::Refused, kUndoPathTooLongMessage);
    return std::nullopt;
}

std::optional<UndoResult> Undo::Refusal() {
    if (IsActive(install_)) return Finish(UndoResult::Refused, UndoActiveMessage());
    if (const char* link = LinkAmongFolders())
        return Finish(UndoResult::Refused,
                      std::string("The undo stopped: ") + link +
                          " is a link to another place, and the undo changes files only in "
                          "JF18's own folders. Nothing was changed.");
    return std::nullopt;
}

std::optional<UndoResult> Undo::ReadTheRecord() {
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
    for (const std::string& path : record_.ignored)
        LogAbout("  Ignored in the record (not a place a conversion writes):", path.c_str());
    return std::nullopt;
}

// The lock file is the tools' own too; it goes while still held, so no other
// run can take it between the two.
void Undo::RemoveLockFile() {
    Path lockFile;
    if (lock_ != nullptr && lock_->Held() &&
        platform::JoinPath(lockFile, {install_, installation::kRunLockName})) {
        platform::RemoveFile(lockFile);
        lock_->Release();
    }
}

std::string Undo::DoneMessage() const {
    std::string message = kUndoDoneMessage;
    if (left_ > 0)
        message += " " + std::to_string(left_) +
                   (left_ == 1 ? " file that the converter did not write was"
                               : " files that the converter did not write were") +
                   " left where the player put them; the log names them.";
    if (originals_ > 0)
        message += " JF18's own version of " + std::to_string(originals_) +
                   (originals_ == 1 ? " file" : " files") +
                   " that the player had replaced is kept in " + backup_ + " as <name>" +
                   installation::kOriginalSuffix + ".";
    if (record_.earlier)
        message +=
            " The object files that a conversion made before the backup replaced in "
            "ncape\\objects could not be given back.";
    return message;
}

UndoResult Undo::Run() {
    Log("Undo: giving JF18 back as it was before the conversion");
    if (const std::optional<UndoResult> refused = FindFolders()) return *refused;
    if (const std::optional<UndoResult> refused = Refusal()) return *refused;
    if (const std::optional<UndoResult> ended = ReadTheRecord()) return *ended;

    // From the first change on the theatre is no finished conversion; the
    // outputs' fingerprints stay, to say what may go.
    Path record = {};
    if (installation::RecordPathOf(theatre_, record)) record_path_ = record;
    if (!installation::ClearCompletionMark(install_, true)) return Stop(record, "update");
    UndoResult stopped = UndoResult::Stopped;
    if (!GiveBack(&stopped) || !RemoveAdded(&stopped) || !RemoveTheatreFiles(&stopped))
        return stopped;
    RemoveBackup();
    ReportLeft(theatre_, true);
    ReportLeft(mission_, true);
    RemoveLockFile();
    Log("Undo complete");
    return Finish(UndoResult::Done, DoneMessage());
}

}  // namespace

std::string UndoActiveMessage() {
    return std::string("The converted theatre \"iraq\" is JF18's active theatre: ") +
           installation::Programs().chooseNcape + " first. Nothing was changed.";
}

UndoResult UninstallConversion(platform::Dialog& dialog, int listId, platform::RunLock* lock) {
    return Undo(dialog, listId, lock).Run();
}

}  // namespace undo
