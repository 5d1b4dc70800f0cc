#include "converter/undo/Backup.h"

#include <string>

#include "converter/undo/BackupRecord.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace undo {
namespace {

using platform::IsFile;

bool RecordExists(const char* newWorldPath) {
    char path[platform::kPathSize];
    return platform::JoinPath(path, {newWorldPath, kBackupFolder, kRecordName}) &&
           platform::GetAttributes(path) != platform::kInvalidAttributes;
}

}  // namespace

void BeginRecord(const char* newWorldPath, const char* theatreName) {
    char folder[platform::kPathSize];
    if (RecordExists(newWorldPath) || !platform::JoinPath(folder, {newWorldPath, kBackupFolder}))
        return;
    // The terrain is written first after this; only a conversion made before
    // there was a record can have left one.
    BackupRecord record;
    char terrain[platform::kPathSize];
    record.earlier = platform::JoinPath(terrain, {newWorldPath, theatreName, ".smp"}) &&
                     platform::GetAttributes(terrain) != platform::kInvalidAttributes;
    platform::MakeDirectory(folder);
    WriteRecord(newWorldPath, record);
}

std::vector<bool> PrepareObjectCopies(const char* installDirectory, const char* newWorldPath,
                                      const char* sourceFolder, const char* destinationFolder,
                                      const char* const* names, int count) {
    std::vector<bool> mayCopy(count > 0 ? count : 0, true);
    char folder[platform::kPathSize];
    if (!platform::JoinPath(folder, {newWorldPath, kBackupFolder}))
        return std::vector<bool>(mayCopy.size(), false);  // nothing could be kept
    platform::MakeDirectory(folder);
    BackupRecord record;
    if (!ReadRecord(newWorldPath, &record) && RecordExists(newWorldPath))
        return std::vector<bool>(mayCopy.size(), false);  // rewriting it would lose what it says
    std::vector<int> added;
    for (int i = 0; i < count; ++i) {
        char source[platform::kPathSize], destination[platform::kPathSize],
            kept[platform::kPathSize];
        if (!platform::JoinPath(source, {sourceFolder, names[i]}) ||
            !platform::JoinPath(destination, {destinationFolder, names[i]}) || !IsFile(source))
            continue;  // no copy will be made
        const std::string relative = RelativeTo(installDirectory, destination);
        if (relative.empty() || !platform::JoinPath(kept, {folder, names[i]})) {
            mayCopy[i] = false;  // a file the undo could not find again, or not keep
            continue;
        }
        if (record.Names(record.created, relative)) continue;  // an earlier run's copy
        // A kept original stands for itself: it is put in place before it is
        // recorded, and the file it came from is replaced only after that.
        if (IsFile(kept)) {
            if (!record.Names(record.kept, relative)) {
                record.kept.push_back(relative);
                added.push_back(i);
            }
            continue;
        }
        if (platform::GetAttributes(destination) == platform::kInvalidAttributes) {
            record.created.push_back(relative);
            added.push_back(i);
        } else if (platform::CopyFileWhole(destination, kept, false)) {
            if (!record.Names(record.kept, relative)) record.kept.push_back(relative);
            added.push_back(i);
        } else {
            mayCopy[i] = false;
        }
    }
    if (!added.empty() && !WriteRecord(newWorldPath, record))
        for (int i : added) mayCopy[i] = false;
    return mayCopy;
}

void RecordPluginCopies(const char* installDirectory, const char* newWorldPath,
                        const char* sourceFolder, const char* destinationFolder) {
    char pattern[platform::kPathSize];
    if (!platform::JoinPath(pattern, {sourceFolder, "*.*"})) return;
    BackupRecord record;
    if (!ReadRecord(newWorldPath, &record) && RecordExists(newWorldPath)) return;
    bool changed = false;
    std::string name;
    platform::FindHandle* search = platform::FindFirst(pattern, &name);
    if (search == nullptr) return;
    do {
        char source[platform::kPathSize], destination[platform::kPathSize];
        if (!platform::JoinPath(source, {sourceFolder, name.c_str()}) ||
            !platform::JoinPath(destination, {destinationFolder, name.c_str()}) ||
            !IsFile(source) || platform::GetAttributes(destination) != platform::kInvalidAttributes)
            continue;
        const std::string relative = RelativeTo(installDirectory, destination);
        if (relative.empty() || record.Names(record.copied, relative)) continue;
        record.copied.push_back(relative);
        changed = true;
    } while (platform::FindNext(search, &name));
    platform::FindEnd(search);
    if (changed) {
        char folder[platform::kPathSize];
        if (platform::JoinPath(folder, {newWorldPath, kBackupFolder}))
            platform::MakeDirectory(folder);
        WriteRecord(newWorldPath, record);
    }
}

}  // namespace undo
