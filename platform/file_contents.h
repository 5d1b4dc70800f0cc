// A small file read whole, with what a copy of it keeps as CopyFile keeps it:
// its attributes (natively its permission bits) and, on Windows, its time of
// last writing. A step that both fingerprints and copies a file reads it once
// this way: the copy then holds the very bytes the fingerprint summed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct FileContents {
    std::vector<unsigned char> bytes;
    // POSIX: st_mode & 07777. Windows: FILE_ATTRIBUTE_* of the file.
    uint32_t attributes = 0;
    // Windows: the time of last writing, as a FILETIME's 64 bits.
    uint64_t lastWrite = 0;
};

// Files larger than this are copied by path, not kept in memory; and a
// step keeps no more than kMostReadBytes of them in all (a player's plug-in
// folder may hold anything).
constexpr std::size_t kMostContentsBytes = std::size_t{1} << 20;
constexpr std::size_t kMostReadBytes = std::size_t{4} << 20;

// Reads the regular file `path` (a Windows path, read following links, as a
// copy's source is) whole. False with errno set when it is not a file, is
// larger than `most` bytes (EFBIG, before anything is read), or cannot be
// read to its end.
bool ReadFileContents(const char* path, FileContents* out, std::size_t most = kMostContentsBytes);

// The same copy as CopyFileUnflushed(source, destination, failIfExists), of
// the source read before as `source`: the same refusals, a destination that
// holds the same bytes already left as it is, and the copy made under a
// temporary name and put in place whole.
bool CopyContentsUnflushed(const FileContents& source, const char* destination, bool failIfExists);

// The sources a step read ahead, by the Windows path it names them by.
class ContentsRead {
public:
    // Reads each of `paths` it holds not yet; one that cannot be read, is
    // too large, or would take the bytes held past kMostReadBytes is left
    // out, for the step to find by path as before.
    void Read(const std::vector<std::string>& paths);
    // nullptr when `path` was not read.
    const FileContents* Find(const std::string& path) const;
    void Clear() {
        files_.clear();
        bytes_ = 0;
    }

private:
    std::map<std::string, FileContents> files_;
    std::size_t bytes_ = 0;
};

}  // namespace platform
