// The file system, addressed with Windows paths ("C:\Games\F18\iraq\iraq.smp").
// Win32: the A functions. POSIX: the path is mapped into the Wine prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// Makes one directory level; its parent must exist. False if it exists already.
bool MakeDirectory(const char* path);

// Copies one whole regular file. With failIfExists an existing destination is
// left as it is and the call fails; without, it is replaced (unless read-only).
// The copy is made under a temporary name (platform/temporary_name.h) in the
// destination's folder and put in place whole, so a run that is killed leaves
// no partial file under the real name.
bool CopyFileTo(const char* source, const char* destination, bool failIfExists);

// Removes the temporary files that a killed run left in `folder` (a directory
// path ending in a backslash), and those of the form earlier versions left
// beside the files named in `ownNames`, the ones the caller writes there.
// Only call it while holding the run lock.
void RemoveTemporaryFiles(const char* folder, const std::vector<std::string>& ownNames = {});

bool RemoveFile(const char* path);

// Removes an empty directory; false when it is not empty or cannot be removed.
bool RemoveEmptyDirectory(const char* path);

// A copy that survives a kill or a power cut at any moment: written under a
// temporary name in the destination's folder, flushed to disk, and only then
// put in place in one step. With `replace` false an existing destination is
// never touched (the call fails); with it true a writable one is replaced.
// The copy keeps the source's read-only attribute.
bool CopyFileWhole(const char* source, const char* destination, bool replace);

// Writes `size` bytes as the whole new content of `path` in the same way,
// replacing a writable file of that name.
bool WriteFileWhole(const char* path, const void* data, std::size_t size);

// kInvalidAttributes when the path does not exist.
uint32_t GetAttributes(const char* path);
bool SetAttributes(const char* path, uint32_t attributes);

// Whether `path` is there as a file, or as a folder.
inline bool IsFile(const char* path) {
    const uint32_t attributes = GetAttributes(path);
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory) == 0;
}
inline bool IsFolder(const char* path) {
    const uint32_t attributes = GetAttributes(path);
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0;
}

// Lists the entries of a directory matching the last component of `pattern`
// ("*.*", "*.dat", ...), "." and ".." included as Windows yields them.
struct FindHandle;
FindHandle* FindFirst(const char* pattern, std::string* name);  // nullptr: nothing found
bool FindNext(FindHandle* handle, std::string* name);
void FindEnd(FindHandle* handle);

// fopen with a Windows path; nullptr on failure. Write modes fail on a
// read-only file.
FILE* OpenStream(const char* path, const char* mode);

// Whether two paths name one file: the same path ignoring case, or, when both
// exist, the same file on disk (reached through a link, say). A step that
// would write over what it reads asks this before it opens its output.
bool SameFile(const char* a, const char* b);

// The size of an open file from its status.
bool StreamSize(FILE* file, int64_t* size);

// The system's reason for the last failed call of this seam, or of a read or
// write on a stream from OpenStream, as one text ("No space left on device").
// Both builds give the C library's texts, so their logs read alike.
std::string LastErrorText();

}  // namespace platform
