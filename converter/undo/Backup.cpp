#include "converter/undo/Backup.h"

#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "platform/files.h"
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
    if (k.original.Known() && !FileMatches(k.second.c_str(), k.original)) {
        if (!FileMatches(slot, k.original) ||
            !platform::CopyFileWhole(slot, k.second.c_str(), false)) {
            *why = "JF18's own file could not be kept as " + k.second;
            return false;
        }
    }
    if (FileMatches(slot, k.keep)) return true;
    const bool free = !Exists(slot) || FileMatches(slot, k.replaceable) ||
                      (k.original.Known() && FileMatches(slot, k.original) &&
                       FileMatches(k.second.c_str(), k.original));
    if (!free) {
        *why = "the backup folder holds another " + k.slot;
        return false;
    }
    // Into a free place without replacing: a file that appears there
    // meanwhile is never overwritten.
    if (!platform::CopyFileWhole(k.destination.c_str(), slot, Exists(slot))) {
        *why = "the file there could not be kept: " + platform::LastErrorText();
        return false;
    }
    return true;
}

}  // namespace

void BeginRecord(const char* newWorldPath, const char* theatreName) {
    Path folder;
    if (!installation::BackupFolderOf(newWorldPath, folder)) return;
    BackupRecord record;
    if (installation::RecordExists(newWorldPath)) {
        // What this run writes is not what the mark fingerprinted.
        if (ReadRecord(newWorldPath, &record) && (record.complete || !record.outputs.empty())) {
            record.complete = false;
            record.outputs.clear();
            WriteRecord(newWorldPath, record);
        }
        return;
    }
    // The terrain is written first after this; only a conversion made before
    // there was a record can have left one.
    Path terrain;
    record.earlier =
        platform::JoinPath(terrain, {newWorldPath, theatreName, ".smp"}) && Exists(terrain);
    platform::MakeDirectory(folder);
    WriteRecord(newWorldPath, record);
}

std::vector<std::string> PrepareObjectCopies(const char* installDirectory, const char* newWorldPath,
                                             const char* sourceFolder,
                                             const char* destinationFolder,
                                             const char* const* names, int count) {
    std::vector<std::string> refused(count > 0 ? count : 0);
    const auto refuseAll = [&refused](const std::string& why) {
        for (std::string& entry : refused) entry = why;
        return refused;
    };
    Path folder;
    if (!installation::BackupFolderOf(newWorldPath, folder))
        return refuseAll("the backup folder's path is too long");
    platform::MakeDirectory(folder);
    if (!platform::IsFolder(folder))
        return refuseAll(std::string("the backup folder ") + folder + " cannot be made");
    BackupRecord record;
    if (!ReadRecord(newWorldPath, &record) && installation::RecordExists(newWorldPath))
        return refuseAll("the backup's record cannot be read");  // rewriting it would lose it

    std::vector<Keeping> keepings;
    for (int i = 0; i < count; ++i) {
        Path source, destination, slot, second;
        if (!platform::JoinPath(source, {sourceFolder, names[i]}) ||
            !platform::JoinPath(destination, {destinationFolder, names[i]}) || !IsFile(source))
            continue;  // no copy will be made
        const std::string relative = installation::RelativeTo(installDirectory, destination);
        if (!installation::InConversionPlace(relative) ||
            !platform::JoinPath(slot, {folder, names[i]}) ||
            !platform::JoinPath(second, {folder, names[i], installation::kOriginalSuffix})) {
            refused[i] = "the undo could not find it again";
            continue;
        }
        Fingerprint placed;
        if (!FingerprintFile(source, &placed)) {
            refused[i] = platform::LastErrorText();
            continue;
        }
        RecordEntry* created = BackupRecord::Find(record.created, relative);
        RecordEntry* kept = BackupRecord::Find(record.kept, relative);
        if (!Exists(destination)) {
            if (kept != nullptr)
                kept->placed = placed;
            else if (created != nullptr)
                created->file = placed;
            else
                record.created.push_back({relative, placed, {}});
            continue;
        }
        Fingerprint found;
        if (!FingerprintFile(destination, &found)) {
            refused[i] = "the file there could not be kept: " + platform::LastErrorText();
            continue;
        }
        // As the last conversion left it (or as this one will): nothing to keep.
        const bool ours = found == placed || (created != nullptr && found == created->file) ||
                          (kept != nullptr && kept->placed.Known() && found == kept->placed);
        Keeping k{i, destination, slot, second, found, {}, {}};
        if (created != nullptr) {
            created->file = placed;
            if (ours) continue;
            // The player's own file in the place of one the conversion added.
            BackupRecord::Remove(record.created, relative);
            record.kept.push_back({relative, found, placed});
        } else if (kept != nullptr) {
            // (A record of the first form: the kept copy says what it holds.)
            if (!kept->file.Known()) FingerprintFile(slot, &kept->file);
            const bool stillThere = kept->file.Known() && found == kept->file;
            if (!ours && !stillThere) {
                // A player's version over the conversion's: it takes the kept
                // place, and JF18's own moves aside once; a version the
                // player replaced since is given up for the newer one.
                if (BackupRecord::Find(record.originals, relative) == nullptr) {
                    if (kept->file.Known()) {
                        record.originals.push_back({relative, kept->file, {}});
                        k.original = kept->file;
                    }
                } else {
                    k.replaceable = kept->file;
                }
                kept->file = found;
            }
            kept->placed = placed;
            if (ours) continue;
        } else {
            record.kept.push_back({relative, found, placed});
        }
        keepings.push_back(k);
    }

    // The record first: a run stopped from here on leaves kept copies that it
    // names, or none.
    if (!WriteRecord(newWorldPath, record))
        return refuseAll("the backup's record cannot be written: " + platform::LastErrorText());
    for (const Keeping& k : keepings) {
        std::string why;
        if (!MakeKept(k, &why)) refused[k.index] = why;
    }
    return refused;
}

void RecordPluginCopies(const char* installDirectory, const char* newWorldPath,
                        const char* sourceFolder, const char* destinationFolder) {
    Path pattern;
    if (!platform::JoinPath(pattern, {sourceFolder, "*.*"})) return;
    BackupRecord record;
    if (!ReadRecord(newWorldPath, &record) && installation::RecordExists(newWorldPath)) return;
    bool changed = false;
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
        if (!installation::InConversionPlace(relative) || !FingerprintFile(source, &placed))
            continue;
        BackupRecord::Remove(record.copied, relative);
        record.copied.push_back({relative, placed, {}});
        changed = true;
    } while (platform::FindNext(search, &name));
    platform::FindEnd(search);
    if (changed) {
        Path folder;
        if (installation::BackupFolderOf(newWorldPath, folder)) platform::MakeDirectory(folder);
        WriteRecord(newWorldPath, record);
    }
}

void ForgetFailedCopies(const char* installDirectory, const char* newWorldPath) {
    BackupRecord record;
    if (!ReadRecord(newWorldPath, &record)) return;
    bool changed = false;
    for (std::vector<RecordEntry>* list : {&record.created, &record.copied})
        for (auto it = list->begin(); it != list->end();) {
            Path path;
            const bool there =
                platform::JoinPath(path, {installDirectory, it->path.c_str()}) && Exists(path);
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
