// Files put in place whole under Windows, the one way every file the programs
// create or replace is written: a new file under a temporary name in the
// destination's folder, written or copied, flushed, then moved to its name
// (replacing or not) with the move written through.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform::win32 {

class ChangePlace;

// Seeds for temporary names: unlike between processes and between calls.
uint64_t NextTemporarySeed();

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

// The same below a held folder (platform/win32/held.h), through handles.

// A new file under a temporary name in the folder of `destination`, open to
// be written, renamed and removed; `temporary` names it. nullptr with errno.
HANDLE NewTemporaryAt(const ChangePlace& destination, ChangePlace* temporary);

// Copies the whole of `in` into `out` from their current offsets, then gives
// `out` what CopyFile keeps: `in`'s attributes and time of last writing.
bool CopyThrough(HANDLE in, HANDLE out);

// Flushes (with `flush`) and renames the open temporary file to
// `destination` (replacing or not; a read-only file or a folder there is
// refused, a link replaced as a name) and closes it; removed on failure.
bool PutInPlaceAt(HANDLE temporary, const ChangePlace& destination, bool replace, bool flush);

// Removes the open temporary file (when its handle closes), keeping errno.
void DiscardThrough(HANDLE temporary);

}  // namespace platform::win32
