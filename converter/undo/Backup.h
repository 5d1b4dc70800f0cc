// The conversion's side of the backup: Step 4 keeps what it replaces outside
// the new theatre, and records what it creates, before it copies.
#pragma once

#include <string>
#include <vector>

namespace undo {

// Before the first step writes into the new theatre `newWorldPath` (named
// `theatreName`): starts its record, so that an undo after a run stopped at
// any later point finds one, and takes away the mark of a finished
// conversion. A theatre that holds a conversion but no record was converted
// before there was a backup, and its record says so.
void BeginRecord(const char* newWorldPath, const char* theatreName);

// Before the object files `names` are copied from `sourceFolder` into
// `destinationFolder` (outside the new theatre `newWorldPath`): records each
// copy with what it will put there, and keeps, written whole into the backup
// folder, each file that a copy would replace and that is not as the last
// conversion left it: JF18's own the first time, a player's own later (JF18's
// original then moves to its second place, "<name>.jf18"). Entry i is empty
// where that copy may be made, else why it must not be (its file could not be
// kept, or the record could not be written).
std::vector<std::string> PrepareObjectCopies(const char* installDirectory, const char* newWorldPath,
                                             const char* sourceFolder,
                                             const char* destinationFolder,
                                             const char* const* names, int count);

// Before the plug-in files of `sourceFolder` are copied into `destinationFolder`
// inside the new theatre (where an existing file is never replaced): records
// those that do not exist there yet, as the converter's own.
void RecordPluginCopies(const char* installDirectory, const char* newWorldPath,
                        const char* sourceFolder, const char* destinationFolder);

// After the copies: the record keeps naming as created or copied only the
// files that are there, so that it lists what the copies really made.
void ForgetFailedCopies(const char* installDirectory, const char* newWorldPath);

}  // namespace undo
