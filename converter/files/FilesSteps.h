// Steps 4 and 5: the theatre files copied unchanged, and the new land palette.
#pragma once

#include <cstdint>

#include "converter/framework/StepContext.h"

// Step 4. Copies the files that need no conversion; a copy whose source is
// there and that fails, or whose path does not fit, fails it (after the other
// copies, one line for each that failed). The plug-in directory and the object files are copied
// only when copyPluginsAndObjects is exactly 1.
int32_t CopyUnchangedFiles(const StepContext& context, const char* newWorldPath,
                           const char* theatreName, int32_t copyPluginsAndObjects);

// Starts reading the files Step 4 copies from, on a thread of its own, for
// the Step 4 that is given the same arguments: the driver starts it with
// Step 3, which writes none of them. Only reads: a file it cannot read is
// left to Step 4, which reads by path what was not read ahead.
void ReadCopySourcesAhead(const char* newWorldPath, const char* theatreName,
                          int32_t copyPluginsAndObjects);

// Lets a read ahead that no Step 4 took end, and forgets it.
void ForgetCopySourcesReadAhead();

// Step 4's code: a copy's source and destination are one file or folder
// (checked for every copy before the first is made).
constexpr int32_t kCopyOntoItsSource = -401;
// A copy that was to be made failed (its reason logged); the others were made.
constexpr int32_t kCopyFailed = -402;
// A folder the step writes into outside the new theatre (JF18's objects
// folder, the theatre's backup folder) is a link: nothing was copied.
constexpr int32_t kCopyFolderIsLink = -403;
// The backup's record could not be read or written before the plug-in and
// object copies: none was made.
constexpr int32_t kCopyNotRecorded = -404;

// What the converter passes: it always copies the plug-ins and object files.
constexpr int32_t kCopyPluginsAndObjects = 1;

// Step 5. Writes LandPalette into the new theatre's copy of "landpal.pcx" and
// fills LandPalette565.
int32_t EditLandPal(const StepContext& context, const char* newWorldPath, const char* theatreName);

// Step 5's codes.
constexpr int32_t kLandPalCannotOpen = -502;
constexpr int32_t kLandPalWriteFailed = -503;  // a write or the close failed
constexpr int32_t kLandPalIsJf18s = -504;      // the new "landpal.pcx" is JF18's own theatre's
