// Steps 1, 2, 10, 11 and 12: finding both games, making the new theatre's
// directories, and the three closing steps.
#pragma once

#include <cstdint>

#include "converter/framework/StepContext.h"

// Step 1. Fills RegistryInfo from the two games' registry keys.
int32_t GetRegistryInfo(const StepContext& context);

constexpr int32_t kF18KeyCannotOpen = -101;
constexpr int32_t kF18WorldPathUnreadable =
    -102;                               // missing, too long, or with no install directory
constexpr int32_t kF15NotFound = -103;  // no F15 key, or no readable "WorldPath" in it

// Step 2. Makes the theatre, plug-in and mission folders in F18Path and sets
// NewWorldPath. Refused, before anything is made, where those folders would
// lead out of the JF18 folder: every later step writes into them.
int32_t CreateIraqDirs(const StepContext& context);

constexpr int32_t kTheatreFolderIsLink = -201;   // iraq, its plugin, or iraqMission is a link
constexpr int32_t kTheatreFolderIsJf15s = -202;  // iraq is JF15's own theatre folder
// The backup's record could not be read, or written before the first folder.
constexpr int32_t kRecordNotWritten = -203;
// One of the three folders could not be made (the list gives the reason).
constexpr int32_t kFolderNotMade = -204;
int32_t BuildFenceFile(const StepContext& context, const char* newWorldPath,
                       const char* theatreName, int32_t rowOffset, int32_t columnOffset);
int32_t BuildWorldLabelFile(const StepContext& context, const char* newWorldPath,
                            const char* theatreName, int32_t rowOffset, int32_t columnOffset);
int32_t SetRegistryInfo(const StepContext& context);

// After Step 12: the completion mark (what the finished conversion left, for
// the swapper and the undo) could not be written into the backup's record.
constexpr int32_t kCompletionNotRecorded = -1201;
