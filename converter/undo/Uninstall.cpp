#include "converter/undo/Uninstall.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "installation/active_theatre.h"
#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "installation/install_folder.h"
#include "installation/places.h"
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

// What a file the record names holds now, against what it recorded.
enum class Found {
    Missing,     // nothing is there
    Same,        // a plain file (never a link put in its place) as recorded
    Differs,     // something else: a changed file, a folder, a link
    Unreadable,  // a file that cannot be read: neither changed nor as left
};

Found Compare(const char* path, const installation::Fingerprint& recorded) {
    if (!Exists(path)) return Found::Missing;
    if (!IsFile(path) || IsLink(path)) return Found::Differs;
    installation::Fingerprint now;
    if (!installation::FingerprintFile(path, &now)) return Found::Unreadable;
    return recorded.Known() && now == recorded ? Found::Same : Found::Differs;
}

// A file as the conversion left it.
bool AsLeft(const char* path, const installation::Fingerprint& recorded) {
    return Compare(path, recorded) == Found::Same;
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
    // A call that failed: what is done so far goes into the record (what is
    // not stays named there), and the undo ends, to be run again.
    UndoResult Stop(const char* path, const char* what) {
        const int error = errno;  // the failed call's, before the log line's
        LogAbout((std::string("  Cannot ") + what).c_str(), path);
        SaveRecord();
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
                          "d: " + platform::ErrorText(error) +
                          ". Nothing of JF18's own is lost, and the record in the backup still "
                          "names what is left: " +
                          advice + ", then run the undo again.");
    }
    bool Remove(const char* path) {
        platform::SetAttributes(path, platform::kAttrNormal);
        return platform::RemoveFile(path);
    }
    // A file the record names that is no longer as the conversion left it.
    // (A record of the first form has no sizes and crc32s: nothing it names
    // is proven the conversion's.) It is the player's now; the record keeps
    // its name as left, so that no later run takes it for a loss.
    void LeftChanged(const std::string& path, bool proven = true) {
        LogAbout(proven ? "  Left (changed since the conversion):"
                        : "  Left (not proven the conversion's):",
                 path.c_str());
        if (logged_.insert(path).second) ++left_;
        const std::string relative = installation::RelativeTo(install_, path.c_str());
        if (installation::InConversionPlace(relative) &&
            BackupRecord::Find(record_.left, relative) == nullptr) {
            installation::Fingerprint now;
            installation::FingerprintFile(path.c_str(), &now);
            record_.left.push_back({relative, now, {}});
        }
    }
    // A file that could not be read: in the way, kept in the record.
    void Unreadable(const std::string& path) {
        LogAbout(("  Cannot read (" + platform::LastErrorText() + "), so left for now:").c_str(),
                 path.c_str());
        ++unreadable_;
    }
    bool SaveRecord() { return installation::WriteRecord(theatre_, record_); }

    // The steps before any change, each the result the undo ends with when
    // it ends there. JF18's folders that the undo works in:
    std::optional<UndoResult> FindFolders();
    // The converted theatre active, or a link among those folders:
    std::optional<UndoResult> Refusal();
    // The backup's record read, and the entries it ignores logged. Without
    // one, nothing to undo when there is no converted theatre, and a refusal
    // when what is there is not proven the converter's:
    std::optional<UndoResult> ReadTheRecord();
    void RemoveLockFile();
    std::string DoneMessage() const;
    const char* LinkAmongFolders() const;
    bool HasOutputs() const;
    bool GiveBack(UndoResult* stopped);
    bool RemoveAdded(UndoResult* stopped);
    bool RemoveTheatreFiles(UndoResult* stopped);
    bool RemoveBackup(UndoResult* stopped);
    void RemoveFolders();
    UndoResult End();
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
    std::set<std::string> logged_;  // files named as left
    int left_ = 0;
    int unreadable_ = 0;                    // files that could not be read: still to do
    int originals_ = 0;                     // JF18's own kept as <name>.jf18
    std::vector<std::string> heldFolders_;  // empty folders of ours that could not go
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
    for (auto it = record_.kept.begin(); it != record_.kept.end();) {
        const RecordEntry& entry = *it;
        Path kept, destination;
        if (!platform::JoinPath(kept, {backup_, installation::KeptCopyName(entry.path).c_str()}) ||
            !platform::JoinPath(destination, {install_, entry.path.c_str()})) {
            ++it;
            continue;
        }
        const Found slot = Compare(kept, entry.file);
        const Found there = Compare(destination, entry.file);
        if (slot == Found::Missing) {
            // An undo before this one gave it back and removed its copy; or
            // the copy is gone and there is nothing to give back.
            if (there != Found::Same)
                LogAbout("  Its kept copy is gone; left as it is:", destination);
            it = record_.kept.erase(it);
            continue;
        }
        ++it;
        if (slot == Found::Unreadable) {
            Unreadable(kept);
            continue;
        }
        if (slot == Found::Differs) {
            // A run killed while JF18's own moved to its second place left
            // it in the slot, with the player's version still in place, as
            // before that run: JF18's own goes on to its second place.
            const RecordEntry* original = BackupRecord::Find(record_.originals, entry.path);
            Path second;
            if (original != nullptr && there == Found::Same && AsLeft(kept, original->file) &&
                platform::JoinPath(second, {kept, installation::kOriginalSuffix})) {
                if (!AsLeft(second, original->file) &&
                    !platform::CopyFileWhole(kept, second, false)) {
                    *stopped = Stop(second, "write");
                    return false;
                }
                if (!Remove(kept)) {
                    *stopped = Stop(kept, "remove");
                    return false;
                }
                it = record_.kept.erase(it - 1);
                continue;
            }
            // Not the copy the conversion kept: it stays, and so does its entry.
            if (!entry.file.Known() && Exists(destination)) LeftChanged(destination, false);
            continue;
        }
        if (there == Found::Same) continue;  // back already
        if (there == Found::Unreadable) {
            Unreadable(destination);
            continue;
        }
        // A player's own file there stays; anything else in the way (a
        // folder) stops the undo below, with the kept copy still kept.
        // (What a conversion that did not finish put in place of a file it
        // kept is not known: the kept file goes back over it.)
        if (IsFile(destination) && entry.placed.Known() && !AsLeft(destination, entry.placed)) {
            if (Compare(destination, entry.placed) == Found::Unreadable) {
                Unreadable(destination);
                continue;
            }
            LeftChanged(destination);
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
    for (auto it = record_.created.begin(); it != record_.created.end();) {
        const RecordEntry& entry = *it;
        Path path;
        if (!platform::JoinPath(path, {install_, entry.path.c_str()})) {
            ++it;
            continue;
        }
        const Found found = Compare(path, entry.file);
        if (found == Found::Missing) {
            it = record_.created.erase(it);
            continue;
        }
        if (found == Found::Unreadable) {
            Unreadable(path);
            ++it;
            continue;
        }
        if (found == Found::Differs) {
            LeftChanged(path, entry.file.Known());
            it = record_.created.erase(it);
            continue;
        }
        if (!Remove(path)) {
            *stopped = Stop(path, "remove");
            return false;
        }
        it = record_.created.erase(it);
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
    struct File {
        std::string path;
        std::string relative;
        const installation::Fingerprint* recorded;  // nullptr: unproven, taken as ours
        std::vector<RecordEntry>* list;             // where its entry is, if any
    };
    std::vector<File> files;
    // With a mark, an output it does not name was not the conversion's.
    static const installation::Fingerprint kNotOurs;
    for (const std::string& name : installation::TheatreOutputs()) {
        const std::string relative = std::string(installation::kTheatre) + "\\" + name;
        // One kept from there: given back over the output already.
        if (BackupRecord::Find(record_.kept, relative) != nullptr) continue;
        const RecordEntry* mark = BackupRecord::Find(record_.outputs, relative);
        files.push_back({std::string(theatre_) + name, relative,
                         mark != nullptr           ? &mark->file
                         : record_.outputs.empty() ? nullptr
                                                   : &kNotOurs,
                         &record_.outputs});
    }
    // (Temporary files a killed run left were removed with the run lock taken.)
    for (const RecordEntry& entry : record_.copied)
        files.push_back(
            {std::string(install_) + entry.path, entry.path, &entry.file, &record_.copied});

    int removed = 0;
    std::vector<std::pair<std::vector<RecordEntry>*, std::string>> done;
    for (const File& file : files) {
        const char* path = file.path.c_str();
        if (file.path.size() >= platform::kPathSize) continue;
        const Found found = file.recorded != nullptr        ? Compare(path, *file.recorded)
                            : !Exists(path)                 ? Found::Missing
                            : !IsFile(path) || IsLink(path) ? Found::Differs
                                                            : Found::Same;
        if (found == Found::Missing) {
            done.emplace_back(file.list, file.relative);
            continue;
        }
        if (found == Found::Unreadable) {
            Unreadable(file.path);
            continue;
        }
        if (found == Found::Differs) {
            LeftChanged(file.path, file.recorded == nullptr || file.recorded->Known() ||
                                       file.recorded == &kNotOurs);
            done.emplace_back(file.list, file.relative);
            continue;
        }
        if (!Remove(path)) {
            for (const auto& [list, relative] : done) BackupRecord::Remove(*list, relative);
            *stopped = Stop(path, "remove");
            return false;
        }
        done.emplace_back(file.list, file.relative);
        ++removed;
    }
    for (const auto& [list, relative] : done) BackupRecord::Remove(*list, relative);
    if (removed > 0)
        LogAbout(("  Removed " + std::to_string(removed) + " files of the converted theatre from")
                     .c_str(),
                 theatre_);
    return true;
}

// The kept copies that are back in place: a copy goes, and its entry with
// it, only once the original is there again. Nothing else in the backup
// folder is touched.
bool Undo::RemoveBackup(UndoResult* stopped) {
    for (auto it = record_.kept.begin(); it != record_.kept.end();) {
        const RecordEntry& entry = *it;
        Path kept, destination;
        if (platform::JoinPath(kept, {backup_, installation::KeptCopyName(entry.path).c_str()}) &&
            platform::JoinPath(destination, {install_, entry.path.c_str()}) &&
            AsLeft(kept, entry.file) && AsLeft(destination, entry.file)) {
            if (!Remove(kept)) {
                *stopped = Stop(kept, "remove");
                return false;
            }
            it = record_.kept.erase(it);
            continue;
        }
        ++it;
    }
    // JF18's own files kept beside the player's versions stay, and so do
    // their entries, which say what they are.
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
    return true;
}

// The folders the conversion made, the deepest first, once empty (the record
// was moved beside the run lock before). One of ours that cannot go is named
// and left, with its entry, for the next undo (End says so). A record of the
// first forms names no folder: then the conversion's usual four.
void Undo::RemoveFolders() {
    const std::string theatre = std::string(installation::kTheatre) + "\\";
    const bool legacy = record_.folders.empty();
    for (const std::string& folder :
         {theatre + installation::kBackupFolder + installation::TheatreKeptFolder(),
          theatre + installation::kBackupFolder, theatre + "plugin\\", theatre,
          std::string(installation::kMissionFolder) + "\\"}) {
        if (!legacy && !BackupRecord::HasFolder(record_.folders, folder)) continue;
        Path path;
        if (!platform::JoinPath(path, {install_, folder.c_str()})) continue;
        const auto forget = [&] {
            record_.folders.erase(
                std::remove_if(record_.folders.begin(), record_.folders.end(),
                               [&](const std::string& f) { return SameName(f, folder); }),
                record_.folders.end());
        };
        if (!Exists(path)) {
            forget();
            continue;
        }
        if (!List(path).empty()) {
            // It stays. While the undo still has something to do here (a file
            // it could not read, a kept copy not yet back) its entry stays
            // too; else what holds it is the player's, or JF18's originals.
            if (unreadable_ == 0 && record_.kept.empty() && heldFolders_.empty() &&
                !(SameName(path, backup_) && originals_ > 0))
                forget();
            continue;
        }
        if (!platform::RemoveEmptyDirectory(path)) {
            if (List(path).empty()) {
                LogAbout(("  Cannot remove (" + platform::LastErrorText() + "):").c_str(), path);
                heldFolders_.push_back(path);
            } else {
                forget();
            }
            continue;
        }
        forget();
    }
}

// Logs what is still in `folder` (and in its sub-folders, with `descend`).
void Undo::ReportLeft(const char* folder, bool descend) {
    const std::string record = installation::RecordPathNow(theatre_);
    for (const std::string& entry : List(folder)) {
        Path path;
        if (!platform::JoinPath(path, {folder, entry.c_str()})) continue;
        if (IsFile(path)) {
            if (SameName(path, record)) continue;  // kept with what it names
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
    const installation::Places places = installation::PlacesOf(install_);
    if (!platform::JoinPath(theatre_, {places.theatre.c_str()}) ||
        !platform::JoinPath(mission_, {places.mission.c_str()}) ||
        !platform::JoinPath(objects_, {places.objects.c_str()}) ||
        !platform::JoinPath(backup_, {places.backup.c_str()}) ||
        !platform::JoinPath(plugin_, {places.plugin.c_str()}))
        return Finish(UndoResult::Refused, kUndoPathTooLongMessage);
    return std::nullopt;
}

std::optional<UndoResult> Undo::Refusal() {
    if (IsActive(install_)) return Finish(UndoResult::Refused, UndoActiveMessage());
    if (const char* link = LinkAmongFolders())
        return Finish(UndoResult::Refused,
                      std::string("The undo stopped:\n") + link +
                          "\nis a link to another place, and the undo changes files only in "
                          "JF18's own folders. Nothing was changed.");
    return std::nullopt;
}

std::optional<UndoResult> Undo::ReadTheRecord() {
    const installation::RecordRead read = ReadRecordOf(theatre_, &record_);
    if (read == installation::RecordRead::Unreadable || read == installation::RecordRead::TooLarge)
        return Finish(UndoResult::Refused,
                      installation::RecordReadMessage(read, theatre_) + "\nNothing was changed.");
    if (read == installation::RecordRead::None) {
        if (!Exists(theatre_) && !Exists(mission_)) {
            RemoveLockFile();
            return Finish(UndoResult::NothingToUndo,
                          std::string("There is nothing to undo: JF18 has no converted "
                                      "theatre in\n") +
                              theatre_);
        }
        // Without the record nothing there is proven the converter's, and
        // files in the backup could be JF18's own: never cleared blindly.
        if (HasOutputs() || !List(backup_).empty())
            return Finish(UndoResult::Refused,
                          std::string("No record of a conversion in\n") + backup_ +
                              "\nso nothing in the converted theatre is proven the converter's, "
                              "and the undo leaves it. If another "
                              "converter, or one before there was a record, replaced object "
                              "files in ncape\\objects, the undo cannot give them back. Nothing "
                              "was changed.");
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
                   " that the player had replaced is kept as <name>" +
                   installation::kOriginalSuffix + " in\n" + backup_;
    if (record_.earlier)
        message +=
            " The object files that a conversion made before the backup replaced in "
            "ncape\\objects could not be given back.";
    return message;
}

// What the record says at the end: gone when nothing it names is left to
// do, else the files the player changed and JF18's originals kept, and
// whatever could not be done yet.
UndoResult Undo::End() {
    record_.outputs.clear();
    const std::string done = DoneMessage();
    record_.earlier = false;  // told once, in this undo's message
    if (unreadable_ > 0 || !heldFolders_.empty()) {
        SaveRecord();  // still undoing
        std::string message = "The undo could not finish: ";
        if (unreadable_ > 0)
            message += std::to_string(unreadable_) +
                       (unreadable_ == 1 ? " file could not be read" : " files could not be read");
        if (unreadable_ > 0 && !heldFolders_.empty()) message += ", and ";
        if (!heldFolders_.empty())
            message += std::to_string(heldFolders_.size()) +
                       (heldFolders_.size() == 1 ? " empty folder could not be removed"
                                                 : " empty folders could not be removed");
        message +=
            "; the log names them. Nothing of JF18's own is lost, and the record still names "
            "them: close the program that holds them and run the undo again.";
        return Finish(UndoResult::Stopped, message);
    }
    record_.undoing = false;
    record_.undone = true;
    if (!record_.NamesChanges() && record_.left.empty() && record_.originals.empty()) {
        if (!installation::RemoveRecord(theatre_))
            return Stop(installation::RecordPathNow(theatre_).c_str(), "remove");
    } else if (!SaveRecord()) {
        return Stop(installation::RecordPathNow(theatre_).c_str(), "update");
    }
    RemoveLockFile();
    Log("Undo complete");
    return Finish(UndoResult::Done, done);
}

UndoResult Undo::Run() {
    Log("Undo: giving JF18 back as it was before the conversion");
    if (const std::optional<UndoResult> refused = FindFolders()) return *refused;
    if (const std::optional<UndoResult> refused = Refusal()) return *refused;
    if (const std::optional<UndoResult> ended = ReadTheRecord()) return *ended;
    if (record_.undone && !record_.NamesChanges()) {
        // An undo gave JF18 back already; what it left is the player's. A
        // record that names nothing at all (its removal failed) goes now.
        if (record_.left.empty() && record_.originals.empty() &&
            !installation::RemoveRecord(theatre_))
            return Stop(installation::RecordPathNow(theatre_).c_str(), "remove");
        for (const RecordEntry& entry : record_.left)
            LogAbout("  Left (changed since the conversion):",
                     (std::string(install_) + entry.path).c_str());
        RemoveLockFile();
        return Finish(UndoResult::NothingToUndo,
                      std::string("There is nothing to undo: an undo before this one gave JF18 "
                                  "back") +
                          (record_.left.empty()
                               ? "."
                               : "; the files it left because the player had changed them stay "
                                 "where they are (the log names them)."));
    }

    // From the first change on the record says an undo is on its way; the
    // outputs' fingerprints stay, to say what may go.
    record_.complete = false;
    record_.undoing = true;
    record_.undone = false;
    if (installation::RecordExists(theatre_) && !SaveRecord())
        return Stop(installation::RecordPathNow(theatre_).c_str(), "update");
    // Files an undo before this one left as the player's are named again.
    for (const RecordEntry& entry : record_.left) {
        const std::string path = std::string(install_) + entry.path;
        if (Exists(path.c_str()) && logged_.insert(path).second) {
            LogAbout("  Left (changed since the conversion):", path.c_str());
            ++left_;
        }
    }
    UndoResult stopped = UndoResult::Stopped;
    if (!GiveBack(&stopped) || !RemoveAdded(&stopped) || !RemoveTheatreFiles(&stopped) ||
        !RemoveBackup(&stopped))
        return stopped;
    // Before the folders go: the record beside the lock, should its own
    // folder go with them.
    if (installation::RecordExists(theatre_) &&
        !installation::MoveRecordBesideLock(theatre_, record_))
        return Stop(installation::RecordPathNow(theatre_).c_str(), "update");
    RemoveFolders();
    ReportLeft(theatre_, true);
    ReportLeft(mission_, true);
    return End();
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
