// Files put in place whole under Windows, the one way every file the programs
// create or replace is written: a new file under a temporary name in the
// destination's folder, written or copied, flushed, then moved to its name
// (replacing or not) with the move written through.
#pragma once

#include <string>

namespace platform::win32 {

// A new file under a temporary name (platform/temporary_name.h) in the folder
// of `destination`, its path in `temporary`: a copy of `source`, or empty when
// `source` is nullptr. False, with GetLastError set, when none can be made;
// `temporary` then names what may have to be discarded, or is empty.
bool NewTemporaryBeside(const char* destination, const char* source, std::string* temporary);

// Removes our temporary file `path` (read-only or not), keeping GetLastError.
void Discard(const std::string& path);

// Flushes the file at `path` to disk; a read-only file has its attribute
// cleared for the flush and given back after it.
bool FlushFile(const char* path);

// Flushes `temporary` and moves it to `destination`; without `replace` the
// move fails on an existing name, with it a read-only file or a folder there
// is refused (a link is replaced as a name, whatever it leads to). The
// temporary file is gone after a failure.
bool PutInPlace(const char* temporary, const char* destination, bool replace);

}  // namespace platform::win32
