#include "converter/undo/Backup.h"

#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "platform/change_time.h"
#include "platform/files.h"
#include "platform/positioned_file.h"
#include "installation/places.h"
#include "installation/theatre_layout.h"
#include "platform/path_text.h"

namespace undo {
namespace {

using installation::BackupRecord;
using installation::FileMatches;
using installation::Fingerprint;
using installation::FingerprintFile;
using installation::RecordEntry;
using platform::Exists;
using platform::IsFile;
using Path = char[platform::kPathSize];

// How one object file's kept copies must stand before its copy is made.
struct Keeping {
    int index;
    std::string destination;
    std::string slot;         // backup\<name>
    std::string second;       // backup\<name>.jf18
    Fingerprint keep;         // what `slot` must hold: the file being replaced
    Fingerprint original;     // known: JF18's own moves from `slot` to `second`
    Fingerprint replaceable;  // known: a superseded version `slot` may give up
};

// Makes `slot` hold the file about to be replaced. False, with `why`, when
// that would cost a file the backup holds.
bool MakeKept(const Keeping& k, std::string* why) {
    const char* slot = k.slot.c_str();
    // What the slot holds now, read once: unknown when it is no file or
    // cannot be read, which matches nothing.
    const bool there = Exists(slot);
    Fingerprint inSlot;
    if (there) FingerprintFile(slot, &inSlot);
    const auto holds = [&inSlot](const Fingerprint& f) { return f.Known() && inSlot == f; };
    // JF18's own in its second place, its name flushed (with the record's)
    // before the slot that holds it now is given up.
    if (k.original.Known() && !FileMatches(k.second.c_str(), k.original)) {
        if (!holds(k.original) || !platform::CopyFileWhole(slot, k.second.c_str(), false)) {
            *why = "JF18's own file could not be kept as " + k.second;
            return false;
        }
    }
    // From here on a known original is in its second place.
    if (holds(k.keep)) return true;
    const bool free = !there || holds(k.replaceable) || holds(k.original);
    if (!free) {
        *why = "the backup folder holds another " + k.slot;
        return false;
    }
    // Into a free place without replacing: a file that appears there
    // meanwhile is never overwritten. (What the slot held is given up or
    // kept elsewhere already: its name may stay with the others'.)
    if (!platform::CopyFileWhole(k.destination.c_str(), slot, there,
                                 platform::FolderSync::kLater)) {
        *why = "the file there could not be kept: " + platform::LastErrorText();
        return false;
    }
    return true;
}

// The record to extend into `record`, and the backup folder made. Empty, or
// why no copy may be made (the record cannot be read or written); `noFolder`
// says why no object file may be replaced (there is no backup folder to keep
// the originals in), while the record, beside the run lock, still takes the
// plug-ins.
std::string OpenRecord(const char* installDirectory, const char* newWorldPath, BackupRecord* record,
                       std::string* noFolder) {
    Path folder;
    if (!installation::BackupFolderOf(newWorldPath, folder))
        return "the backup folder's path is too long";
    const installation::RecordRead read = ReadRecordOf(newWorldPath, record);
    if (read == installation::RecordRead::Unreadable || read == installation::RecordRead::TooLarge)
        return "the backup's record cannot be read";  // rewriting it would lose it
    if (!Exists(folder)) {
        // The record names the folder before it is made.
        const std::string relative = installation::RelativeTo(installDirectory, folder);
        if (!BackupRecord::HasFolder(record->folders, relative)) {
            record->folders.push_back(relative);
            if (!WriteRecord(newWorldPath, *record))
                return "the backup's record cannot be written: " + platform::LastErrorText();
        }
        platform::MakeDirectory(folder);
    }
    std::string unheld;
    if (platform::IsFolder(folder) && !installation::HoldMadeFolder(folder, &unheld)) return unheld;
    if (!platform::IsFolder(folder))
        *noFolder = std::string("the backup folder ") + folder + " cannot be made";
    return {};
}

// The fingerprint of the source `path`: from its bytes when `sources` read
// it, else read now. False when it is no file or cannot be read.
bool FingerprintSource(const platform::ContentsRead* sources, const char* path, Fingerprint* out) {
    if (const platform::FileContents* read = sources != nullptr ? sources->Find(path) : nullptr) {
        *out = installation::FingerprintOf(read->bytes.data(), read->bytes.size());
        return true;
    }
    return FingerprintFile(path, out);
}

// Names as the converter's own each plug-in file of `sourceFolder` that does
// not exist in `destinationFolder` yet.
void RecordPlugins(BackupRecord* record, const char* installDirectory, const char* sourceFolder,
                   const char* destinationFolder, const platform::ContentsRead* sources) {
    Path pattern;
    if (!platform::JoinPath(pattern, {sourceFolder, "*.*"})) return;
    std::string name;
    platform::FindHandle* search = platform::FindFirst(pattern, &name);
    if (search == nullptr) return;
    do {
        Path source, destination;
        if (!platform::JoinPath(source, {sourceFolder, name.c_str()}) ||
            !platform::JoinPath(destination, {destinationFolder, name.c_str()}) ||
            !IsFile(source) || Exists(destination))
            continue;
        const std::string relative = installation::RelativeTo(installDirectory, destination);
        Fingerprint placed;
        if (!installation::InConversionPlace(relative) ||
            !FingerprintSource(sources, source, &placed))
            continue;
        BackupRecord::Remove(record->copied, relative);
        record->copied.push_back({relative, placed, {}});
    } while (platform::FindNext(search, &name));
    platform::FindEnd(search);
}

// A copy onto a place with no file: the record names what it will create
// there (or, where a file was kept before, what it will put in its place).
void RecordCreating(BackupRecord* record, const std::string& relative, const Fingerprint& placed) {
    RecordEntry* created = BackupRecord::Find(record->created, relative);
    RecordEntry* kept = BackupRecord::Find(record->kept, relative);
    if (kept != nullptr)
        kept->placed = placed;
    else if (created != nullptr)
        created->file = placed;
    else
        record->created.push_back({relative, placed, {}});
}

// A copy onto the file `k->keep`: the record names what the copy will put
// there and what is kept of the file it replaces, and `k` says how the kept
// copies must stand. False when nothing needs keeping: the file is as the
// last conversion left it (or as this one will).
bool RecordReplacing(BackupRecord* record, const std::string& relative, const Fingerprint& placed,
                     Keeping* k) {
    const Fingerprint& found = k->keep;
    RecordEntry* created = BackupRecord::Find(record->created, relative);
    RecordEntry* kept = BackupRecord::Find(record->kept, relative);
    const bool ours = found == placed || (created != nullptr && found == created->file) ||
                      (kept != nullptr && kept->placed.Known() && found == kept->placed);
    if (created != nullptr) {
        created->file = placed;
        if (ours) return false;
        // The player's own file in the place of one the conversion added.
        BackupRecord::Remove(record->created, relative);
        record->kept.push_back({relative, found, placed});
        return true;
    }
    if (kept == nullptr) {
        record->kept.push_back({relative, found, placed});
        return true;
    }
    // (A record of the first form: the kept copy says what it holds.)
    if (!kept->file.Known()) FingerprintFile(k->slot.c_str(), &kept->file);
    const bool stillThere = kept->file.Known() && found == kept->file;
    if (!ours && !stillThere) {
        // A player's version over the conversion's: it takes the kept place,
        // and JF18's own moves aside once; a version the player replaced
        // since is given up for the newer one.
        if (BackupRecord::Find(record->originals, relative) == nullptr) {
            if (kept->file.Known()) {
                record->originals.push_back({relative, kept->file, {}});
                k->original = kept->file;
            }
        } else {
            k->replaceable = kept->file;
        }
        kept->file = found;
    }
    // JF18's own, once the record names it, is in its second place before
    // the slot takes anything else: a run killed before it got there left
    // it in the slot, and this run finishes the move.
    if (const RecordEntry* original = BackupRecord::Find(record->originals, relative))
        k->original = original->file;
    kept->placed = placed;
    return !ours;
}

// The folders of the object copies, and the sources read before.
struct ObjectFolders {
    const char* install;
    const char* backup;
    const char* source;
    const char* destination;
    const platform::ContentsRead* sources;
};

// The record's entries for the copy of `name`, with what it will place in
// `copy`, and the kept copy it needs, if any, into `keepings`; `there`: whether
// anything is in its destination's place. A copy whose source is no file is
// left out: no copy will be made.
void PlanObject(BackupRecord* record, const ObjectFolders& folders, const char* name, bool there,
                int index, ObjectCopy* copy, std::vector<Keeping>* keepings) {
    Path source, destination, slot, second;
    if (!platform::JoinPath(source, {folders.source, name}) ||
        !platform::JoinPath(destination, {folders.destination, name}))
        return;
    // Read first: a source that reads as a file needs no other look.
    const bool read = FingerprintSource(folders.sources, source, &copy->placed);
    const std::string unread = read ? std::string() : platform::LastErrorText();
    if (!read && !IsFile(source)) return;
    const std::string relative = installation::RelativeTo(folders.install, destination);
    if (!installation::InConversionPlace(relative) ||
        !platform::JoinPath(slot, {folders.backup, name}) ||
        !platform::JoinPath(second, {folders.backup, name, installation::kOriginalSuffix})) {
        copy->refused = "the undo could not find it again";
        return;
    }
    if (!read) {
        copy->refused = unread;
        return;
    }
    if (!there) {
        RecordCreating(record, relative, copy->placed);
        return;
    }
    Keeping k{index, destination, slot, second, {}, {}, {}};
    if (!FingerprintFile(destination, &k.keep)) {
        copy->refused = "the file there could not be kept: " + platform::LastErrorText();
        return;
    }
    if (RecordReplacing(record, relative, copy->placed, &k)) keepings->push_back(k);
}

}  // namespace

// A conversion made before there was a record: outputs in the theatre, and
// object files in JF18's folder that are JF15's byte for byte.
bool ConvertedWithoutRecord(const RecordStart& start) {
    bool outputs = false;
    for (const std::string& name : installation::TheatreOutputs()) {
        Path path;
        outputs = outputs ||
                  (platform::JoinPath(path, {start.theatreFolder, name.c_str()}) && Exists(path));
    }
    if (!outputs) return false;
    for (int i = 0; i < start.count; ++i) {
        Path from, to;
        Fingerprint theirs;
        if (platform::JoinPath(from, {start.objectsFrom, start.names[i]}) &&
            platform::JoinPath(to, {start.objectsTo, start.names[i]}) && IsFile(to) &&
            FingerprintFile(from, &theirs) && FileMatches(to, theirs))
            return true;
    }
    return false;
}

// The theatre's files that are not what the last conversion of ours left
// there: a player's own (or another converter's), which must be kept before
// a step replaces them. `record` is as read, `read` how.
std::vector<RecordEntry> TheatreFilesToKeep(const RecordStart& start, installation::RecordRead read,
                                            const BackupRecord& record, std::string* why) {
    std::vector<std::string> relatives, paths;
    std::vector<RecordEntry> keep;
    const std::string recordPath = installation::RecordPathNow(start.theatreFolder);
    const int64_t recordChanged = recordPath.empty() ? 0 : platform::ChangeTime(recordPath.c_str());
    for (const std::string& name : installation::TheatreOutputs()) {
        Path path;
        if (!platform::JoinPath(path, {start.theatreFolder, name.c_str()}) || !IsFile(path) ||
            platform::IsLink(path))
            continue;
        const std::string relative = std::string(installation::kTheatre) + "\\" + name;
        const RecordEntry* kept = BackupRecord::Find(record.kept, relative);
        if (kept != nullptr) {
            // Kept already. A run killed after naming it, before its copy
            // was whole, left the file as it was: its copy is made now.
            Path slot;
            if (installation::BackupFolderOf(start.theatreFolder, slot) &&
                platform::JoinPath(slot, {slot, installation::KeptCopyName(relative).c_str()}) &&
                !FileMatches(slot, kept->file) && FileMatches(path, kept->file))
                keep.push_back(*kept);
            continue;
        }
        // As the finished conversion left it, without reading it: of the
        // size its mark gives, and unchanged since the mark was written (its
        // change time, which a write, a new name or an attribute moves on and
        // nothing sets back, is before the record's). A re-run then reads none
        // of the theatre's large files to know they are its own.
        if (read == installation::RecordRead::Read && record.complete && !record.undone &&
            recordChanged > 0) {
            const RecordEntry* mark = BackupRecord::Find(record.outputs, relative);
            const int64_t changed = platform::ChangeTime(path);
            if (mark != nullptr && mark->file.Known() && changed > 0 && changed < recordChanged &&
                platform::OpenForReading(path).Size() == mark->file.size)
                continue;
        }
        relatives.push_back(relative);
        paths.push_back(path);
    }
    const std::vector<Fingerprint> found = installation::FingerprintFiles(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // A run of ours that did not finish (or an undo of one) wrote what is
        // there, having kept what was there before; a finished one left what
        // its mark fingerprints. After an undo, or with no record, nothing
        // there is ours.
        bool ours = read == installation::RecordRead::Read && !record.undone &&
                    BackupRecord::Find(record.left, relatives[i]) == nullptr;
        if (ours && record.complete) {
            const RecordEntry* mark = BackupRecord::Find(record.outputs, relatives[i]);
            ours = mark != nullptr && mark->file.Known() && mark->file == found[i];
        }
        if (ours) continue;
        if (!found[i].Known()) {
            *why = "A file where the theatre's files go cannot be read, so it cannot be kept: " +
                   platform::LastErrorText() + "\n" + paths[i];
            return {};
        }
        keep.push_back({relatives[i], found[i], {}});
    }
    return keep;
}

std::string BeginRecord(const RecordStart& start) {
    BackupRecord record;
    const installation::RecordRead read = ReadRecordOf(start.theatreFolder, &record);
    if (read == installation::RecordRead::Unreadable || read == installation::RecordRead::TooLarge)
        return installation::RecordReadMessage(read, start.theatreFolder);
    std::string why;
    const std::vector<RecordEntry> keep = TheatreFilesToKeep(start, read, record, &why);
    if (!why.empty()) return why;
    if (read == installation::RecordRead::None) record.earlier = ConvertedWithoutRecord(start);
    // This run takes over from whatever the record was in.
    record.complete = false;
    record.outputs.clear();
    record.undoing = false;
    record.undone = false;
    std::vector<std::string> folders = start.folders;
    Path backup = {}, kept = {};
    if (!keep.empty() &&
        (!installation::BackupFolderOf(start.theatreFolder, backup) ||
         !platform::JoinPath(kept, {backup, installation::TheatreKeptFolder().c_str()})))
        return "The backup folder's path is too long, so the files there cannot be kept:\n" +
               std::string(start.theatreFolder);
    if (!keep.empty())
        for (const char* folder :
             {static_cast<const char*>(backup), static_cast<const char*>(kept)})
            folders.push_back(installation::RelativeTo(start.installFolder, folder));
    for (const std::string& folder : folders) {
        Path path;
        if (platform::JoinPath(path, {start.installFolder, folder.c_str()}) && !Exists(path) &&
            !BackupRecord::HasFolder(record.folders, folder))
            record.folders.push_back(folder);
    }
    for (const RecordEntry& entry : keep) {
        BackupRecord::Remove(record.left, entry.path);  // the player's file is kept now
        BackupRecord::Remove(record.kept, entry.path);
        record.kept.push_back(entry);
    }
    const std::string path = installation::RecordPathNow(start.theatreFolder);
    if (path.empty())
        return std::string("The backup's record cannot be written (its path is too long) in\n") +
               start.installFolder;
    if (!WriteRecord(start.theatreFolder, record))
        return "The backup's record cannot be written: " + platform::LastErrorText() + "\n" + path;
    if (keep.empty()) return {};
    // The kept copies, flushed with their names, before any step writes.
    for (const char* folder : {static_cast<const char*>(backup), static_cast<const char*>(kept)}) {
        std::string unheld;
        if (!platform::MakeDirectory(folder) && !platform::IsFolder(folder))
            return "The backup folder cannot be made: " + platform::LastErrorText() + "\n" + folder;
        if (!installation::HoldMadeFolder(folder, &unheld)) return unheld;
    }
    for (const RecordEntry& entry : keep) {
        Path from, to;
        if (!platform::JoinPath(from, {start.installFolder, entry.path.c_str()}) ||
            !platform::JoinPath(to, {backup, installation::KeptCopyName(entry.path).c_str()}))
            return "The backup folder's path is too long";
        if (FileMatches(to, entry.file)) continue;
        if (!platform::CopyFileWhole(from, to, false, platform::FolderSync::kLater))
            return "The file there could not be kept: " + platform::LastErrorText() + "\n" + from;
    }
    platform::SyncFolder(kept);
    return {};
}

CopyPlan PrepareCopies(const char* installDirectory, const char* newWorldPath,
                       const char* pluginsFrom, const char* pluginsTo, const char* objectsFrom,
                       const char* objectsTo, const char* const* names, int count,
                       const platform::ContentsRead* sources) {
    CopyPlan plan;
    plan.objects.resize(count > 0 ? count : 0);
    const auto refuseAll = [&plan](const std::string& why) {
        for (ObjectCopy& copy : plan.objects) copy.refused = why;
        plan.refused = why;
        return plan;
    };
    std::string noFolder;
    if (const std::string why = OpenRecord(installDirectory, newWorldPath, &plan.record, &noFolder);
        !why.empty())
        return refuseAll(why);
    RecordPlugins(&plan.record, installDirectory, pluginsFrom, pluginsTo, sources);
    if (!noFolder.empty()) {
        for (ObjectCopy& copy : plan.objects) copy.refused = noFolder;
        plan.written = WriteRecord(newWorldPath, plan.record);
        if (!plan.written)
            return refuseAll("the backup's record cannot be written: " + platform::LastErrorText());
        return plan;
    }
    Path backup;
    installation::BackupFolderOf(newWorldPath, backup);  // it fitted in OpenRecord
    const ObjectFolders folders{installDirectory, backup, objectsFrom, objectsTo, sources};
    // The destinations' folder looked into once, not once for each file
    // that is not there yet.
    const std::vector<bool> there =
        platform::ExistIn(objectsTo, std::vector<std::string>(names, names + plan.objects.size()));
    std::vector<Keeping> keepings;
    for (int i = 0; i < count; ++i) {
        plan.objects[i].placeWasEmpty = !there[i];
        PlanObject(&plan.record, folders, names[i], there[i], i, &plan.objects[i], &keepings);
    }

    // The record first, once: a run stopped from here on leaves kept copies
    // that it names, or none. Its name and the kept copies' are flushed
    // together, before any copy replaces a file.
    plan.written = WriteRecord(newWorldPath, plan.record, platform::FolderSync::kLater);
    if (!plan.written)
        return refuseAll("the backup's record cannot be written: " + platform::LastErrorText());
    for (const Keeping& k : keepings) {
        std::string why;
        if (!MakeKept(k, &why)) plan.objects[k.index].refused = why;
    }
    platform::SyncFolder(backup);
    return plan;
}

void ForgetFailedCopies(const char* installDirectory, const char* newWorldPath,
                        const CopyPlan& plan, const std::vector<std::string>& made,
                        const std::vector<std::string>& failed) {
    BackupRecord record;
    if (plan.written)
        record = plan.record;
    else if (!ReadRecord(newWorldPath, &record))
        return;
    const auto among = [](const std::vector<std::string>& paths, const char* path) {
        for (const std::string& p : paths)
            if (installation::SameName(p, path)) return true;
        return false;
    };
    bool changed = false;
    for (std::vector<RecordEntry>* list : {&record.created, &record.copied})
        for (auto it = list->begin(); it != list->end();) {
            Path path;
            const bool there = platform::JoinPath(path, {installDirectory, it->path.c_str()}) &&
                               (among(made, path) || (!among(failed, path) && Exists(path)));
            if (there) {
                ++it;
            } else {
                it = list->erase(it);
                changed = true;
            }
        }
    if (changed) WriteRecord(newWorldPath, record);
}

}  // namespace undo
