// The file system, addressed with Windows paths ("C:\Program Files\Vendor\data\map.bin").
// Win32: the A functions. POSIX: the path is mapped into the Wine prefix.
//
// Links. Reading follows them: a program's folder, or drive C: itself, may be
// reached through one. Nothing that writes, replaces, removes or changes the
// attributes of a file goes through a link at the final component of its
// path (a symbolic link, or on Windows a reparse point such as a junction):
// the file it leads to is a player's, somewhere else. Each call below says
// what it does with one instead. Links further up the path are the caller's
// to judge (ReachedWithoutLinks), unless the path lies in a held folder
// (platform/held_folders.h): the calls that change the disk then reach it
// from that folder without following any link, and refuse one with ELOOP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace platform {

constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// Makes one directory level; its parent must exist. False if it exists
// already, as anything: a link there (even one that leads nowhere) is left.
bool MakeDirectory(const char* path);

// Copies one whole regular file, left to the system to write out: not flushed,
// so it survives a kill but not a power cut (CopyFileWhole is flushed). With
// failIfExists an existing destination is left as it is and the call fails;
// without, it is replaced (unless read-only).
// The copy is made under a temporary name (platform/temporary_name.h) in the
// destination's folder and put in place whole, so a run that is killed leaves
// no partial file under the real name. A link as the destination is an
// existing name; replacing it replaces the link itself (whatever the file it
// leads to is, read-only or not, that file is neither read nor written).
bool CopyFileUnflushed(const char* source, const char* destination, bool failIfExists);

// Removes the temporary files that a killed run left in `folder` (a directory
// path ending in a backslash): regular files named in our form
// (platform/temporary_name.h) and nothing else, never a link or a folder.
// Only call it while holding the run lock.
void RemoveTemporaryFiles(const char* folder);

// Removes a file that is not read-only. A link is never followed: the POSIX
// build removes the link itself; the Windows build refuses one (false), as
// Wine's DeleteFile would remove the file the link leads to.
bool RemoveFile(const char* path);

// Removes an empty directory; false when it is not empty or cannot be
// removed, and for a link to a folder (under Wine, RemoveDirectory through a
// link removes the folder it leads to).
bool RemoveEmptyDirectory(const char* path);

// Whether a write made whole and flushed makes its name stay at once, by a
// flush of its folder, or leaves that to SyncFolder, which flushes the names
// of several such writes into one folder together. Until then a power cut
// may lose the new name (the file before it stays, or none), never the
// contents under it.
enum class FolderSync { kNow, kLater };

// A copy that survives a kill or a power cut at any moment: written under a
// temporary name in the destination's folder, flushed to disk, and only then
// put in place in one step. With `replace` false an existing destination is
// never touched (the call fails); with it true a writable one is replaced.
// The copy keeps the source's read-only attribute. A link as the destination
// is handled as by CopyFileUnflushed: an existing name, replaced as a link.
bool CopyFileWhole(const char* source, const char* destination, bool replace,
                   FolderSync sync = FolderSync::kNow);

// Writes `size` bytes as the whole new content of `path` in the same way,
// replacing a writable file or a link of that name.
bool WriteFileWhole(const char* path, const void* data, std::size_t size,
                    FolderSync sync = FolderSync::kNow);

// Makes the names that the calls above put in `folder` (a directory path
// ending in a backslash) with FolderSync::kLater stay. (Windows writes each
// move through to the disk: there it has nothing left to do.)
void SyncFolder(const char* folder);

// kInvalidAttributes when the path does not exist. Links are followed.
uint32_t GetAttributes(const char* path);
// Fails on a link, leaving the file it leads to as it is.
bool SetAttributes(const char* path, uint32_t attributes);

// Whether the final component of `path` is a link: a symbolic link (one that
// leads nowhere too, where the system shows it), or on Windows any reparse
// point, a junction included. A trailing backslash is ignored.
bool IsLink(const char* path);

// Whether `path` is reached from the folder `base` without a link: true when
// `base` begins `path` (ignoring case, at a component boundary) and each
// component of `path` below it that exists is no link. A missing component
// ends the check with true (what is not there yet is made by the caller);
// "." and ".." below `base` give false. `base` itself and the folders above
// it may be links: a program's folder, or drive C:, reached through one is a
// normal installation.
bool ReachedWithoutLinks(const char* base, const char* path);

// Whether anything is there under `path` (a file, a folder or a link).
inline bool Exists(const char* path) { return GetAttributes(path) != kInvalidAttributes; }

// Exists(folder + name) for each of `names` (single components) in `folder`
// (a folder path ending in a backslash), the folder looked into once for all
// of them.
std::vector<bool> ExistIn(const char* folder, const std::vector<std::string>& names);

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
// ("*.*", "*.txt", ...), "." and ".." included as Windows yields them.
struct FindHandle;
FindHandle* FindFirst(const char* pattern, std::string* name);  // nullptr: nothing found
bool FindNext(FindHandle* handle, std::string* name);
void FindEnd(FindHandle* handle);

// fopen with a Windows path; nullptr on failure. Write modes ("wb", "r+b",
// "ab", ...) fail on a read-only file and on a link; reading follows links.
FILE* OpenStream(const char* path, const char* mode);

// All the bytes of the file `path` into `bytes`, for the small files that are
// compared or searched whole. False when it is no file or a read failed.
inline bool ReadFileWhole(const char* path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (!IsFile(path)) return false;
    Stream file(OpenStream(path, "rb"));
    if (!file) return false;
    uint8_t block[1 << 16];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;)
        bytes->insert(bytes->end(), block, block + n);
    return std::ferror(file.get()) == 0;
}

// Whether two paths name one file: the same path ignoring case, or, when both
// exist, the same file on disk (reached through a link, say). A step that
// would write over what it reads asks this before it opens its output.
bool SameFile(const char* a, const char* b);

// The size of an open file from its status.
bool StreamSize(FILE* file, int64_t* size);

// The system's reason for the last failed call of this seam, or of a read or
// write on a stream from OpenStream, as one text ("No space left on device").
// Both builds give the C library's texts, so their logs read alike; a link
// refused by a call above gives ELOOP's ("Too many levels of symbolic links").
// On Windows a file another program holds open without sharing gives EBUSY,
// told as "the file is in use by another program".
std::string LastErrorText();

// The same text for the errno value `error`.
std::string ErrorText(int error);

}  // namespace platform
