// The Windows side of platform::WholeFile (platform/whole_file.h): a new file
// under a temporary name in the destination's folder, written or copied,
// flushed when it must survive a power cut, then moved to its name (replacing
// or not), by path or below a held folder through handles.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform::win32 {

class ChangePlace;

// Seeds for temporary names: unlike between processes and between calls.
uint64_t NextTemporarySeed();

// A new, empty file under a temporary name (platform/temporary_name.h) in the
// folder of `destination`, its path in `temporary`. False, with GetLastError
// set, when none can be made.
bool NewTemporaryBeside(const char* destination, std::string* temporary);

// Removes our temporary file `path` (read-only or not), keeping GetLastError.
void Discard(const std::string& path);

// Flushes the file at `path` to disk; a read-only file has its attribute
// cleared for the flush and given back after it.
bool FlushFile(const char* path);

// Flushes `temporary` (with `flush`) and moves it to `destination`, the move
// written through when flushed; without `replace` the
// move fails on an existing name, with it a read-only file or a folder there
// is refused (a link is replaced as a name, whatever it leads to). The
// temporary file is gone after a failure.
bool PutInPlace(const char* temporary, const char* destination, bool replace, bool flush);

// The same below a held folder (platform/win32/held.h), through handles.

// A new file under a temporary name in the folder of `destination`, open to
// be written, renamed and removed; `temporary` names it. nullptr with errno.
HANDLE NewTemporaryAt(const ChangePlace& destination, ChangePlace* temporary);

// What CopyFile keeps of its source: these of its attributes, and its time
// of last writing (`lastWrite`, a FILETIME's 64 bits).
constexpr DWORD kCopyKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
FILETIME FileTimeOf(uint64_t lastWrite);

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
