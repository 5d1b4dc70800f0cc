// The conversion's side of the backup: Step 4 keeps what it replaces outside
// the new theatre, and records what it creates, before it copies.
#pragma once

#include <vector>

namespace undo {

// Before the first step writes into the new theatre `newWorldPath` (named
// `theatreName`): starts its record, so that an undo after a run stopped at
// any later point finds one. A theatre that holds a conversion but no record
// was converted before there was a backup, and its record says so.
void BeginRecord(const char* newWorldPath, const char* theatreName);

// Before the object files `names` are copied from `sourceFolder` into
// `destinationFolder` (outside the new theatre `newWorldPath`): keeps, once,
// each file that a copy would replace, written whole into the backup folder,
// and records it and every file that a copy will create. A second conversion
// keeps nothing again and never treats its own earlier copies as originals.
// Entry i is false where that copy must not be made: its original could not
// be kept, or the record could not be written.
std::vector<bool> PrepareObjectCopies(const char* installDirectory, const char* newWorldPath,
                                      const char* sourceFolder, const char* destinationFolder,
                                      const char* const* names, int count);

// Before the plug-in files of `sourceFolder` are copied into `destinationFolder`
// inside the new theatre (where an existing file is never replaced): records
// those that do not exist there yet, as the converter's own.
void RecordPluginCopies(const char* installDirectory, const char* newWorldPath,
                        const char* sourceFolder, const char* destinationFolder);

}  // namespace undo
