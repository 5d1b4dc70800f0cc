// The conversion's side of the backup: Step 4 keeps what it replaces outside
// the new theatre, and records what it creates, before it copies.
#pragma once

#include <string>
#include <vector>

#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "platform/file_contents.h"

namespace undo {

// The folders Step 2 makes, and where to look for a conversion made before
// there was a record.
struct RecordStart {
    const char* installFolder;
    const char* theatreFolder;  // the new theatre, ending in a backslash
    // The folders about to be made, relative to the installation folder.
    std::vector<std::string> folders;
    // JF15's and JF18's object folders and the names Step 4 copies between
    // them: a theatre with outputs but no record whose object files are
    // JF15's was converted before there was a backup.
    const char* objectsFrom;
    const char* objectsTo;
    const char* const* names;
    int count;
};

// Before Step 2 makes its first folder: the record is on disk, naming the
// folders about to be made, and a finished conversion's mark is taken away
// (what this run writes is not what the mark fingerprinted). Empty, or why
// the record could not be read or written, then the path it concerns after a
// line break: then nothing may change.
std::string BeginRecord(const RecordStart& start);

// Where each copy of Step 4 stands once the record names it.
struct ObjectCopy {
    // Empty where that copy may be made, else why it must not be (its file
    // could not be kept, or the record could not be written).
    std::string refused;
    // Known where the source was found a file and read: what the copy puts
    // there, so that the copy need not ask again.
    installation::Fingerprint placed;
    // Nothing was in the copy's place when the plan looked: the copy never
    // replaces what appears there since, which no kept copy holds.
    bool placeWasEmpty = false;
};

struct CopyPlan {
    std::vector<ObjectCopy> objects;  // in the order of the names
    // The record as written before the copies; `written` false when it was
    // not (the copies then leave the one on disk to ForgetFailedCopies).
    installation::BackupRecord record;
    bool written = false;
    // Why no copy at all may be made (the record could not be read or
    // written), or empty.
    std::string refused;
};

// Before the plug-in files of `pluginsFrom` are copied into `pluginsTo` inside
// the new theatre `newWorldPath` (where an existing file is never replaced)
// and the object files `names` from `objectsFrom` into `objectsTo` outside it:
// records, in one write of the record, the plug-ins that do not exist there
// yet as the converter's own and each object copy with what it will put
// there, and then keeps, written whole into the backup folder, each file that
// an object copy would replace and that is not as the last conversion left
// it: JF18's own the first time, a player's own later (JF18's original then
// moves to its second place, "<name>.jf18"). A source found in `sources` is
// fingerprinted from the bytes read there, which its copy then writes.
CopyPlan PrepareCopies(const char* installDirectory, const char* newWorldPath,
                       const char* pluginsFrom, const char* pluginsTo, const char* objectsFrom,
                       const char* objectsTo, const char* const* names, int count,
                       const platform::ContentsRead* sources = nullptr);

// After the copies: the record keeps naming as created or copied only the
// files that are there, so that it lists what the copies really made. `made`
// names (as Windows paths) the destinations the copies are known to have
// made, `failed` those whose copy failed (whatever is there now is not the
// conversion's: another program's file that appeared meanwhile, say); every
// other entry is looked for.
void ForgetFailedCopies(const char* installDirectory, const char* newWorldPath,
                        const CopyPlan& plan, const std::vector<std::string>& made,
                        const std::vector<std::string>& failed = {});

}  // namespace undo
