// What a file held when the conversion left it, small enough for a record
// line: its size and the zlib crc32 of all its bytes. The undo and the
// completion check compare a file against it before they trust or touch it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sync.h"

namespace installation {

struct Fingerprint {
    int64_t size = -1;  // -1: not known (a record written before fingerprints)
    uint32_t crc = 0;

    bool Known() const { return size >= 0; }
    bool operator==(const Fingerprint& other) const {
        return size == other.size && crc == other.crc;
    }
    bool operator!=(const Fingerprint& other) const { return !(*this == other); }
};

// The piece of a file one worker reads and sums at a time.
constexpr int64_t kFingerprintChunk = int64_t{4} << 20;

// Reads the whole file `path` (a Windows path) in large positioned reads, a
// large one in chunks on several workers. False when it is not a file or
// cannot be read to its end.
bool FingerprintFile(const char* path, Fingerprint* out);

// The fingerprint of `size` bytes at `data`, as of a file holding them.
Fingerprint FingerprintOf(const void* data, std::size_t size);

// The fingerprints of several files (Windows paths) at once, in their order:
// every file is cut into chunks of `chunkBytes`, all the chunks are read and
// summed on up to platform::WorkerCount workers side by side, and each file's
// crc32 joined from its chunks' in order (crc32_combine), so that the time
// follows the total bytes over the cores rather than the largest file. The
// result is zlib's crc32 of the whole file. A path that is not a file, or
// whose file cannot be read to the size it had when opened, stays unknown.
std::vector<Fingerprint> FingerprintFiles(const std::vector<std::string>& paths,
                                          int64_t chunkBytes = kFingerprintChunk);

// The crc32 of a file as a step writes it, range by range, from any thread:
// the file's fingerprint when the written ranges turn out to cover all of it,
// so that the completion mark need not read it back.
class WrittenSums {
public:
    // Bytes written at `offset` (after the write succeeded).
    void Add(int64_t offset, const void* data, std::size_t size);
    // The fingerprint of a file of `size` bytes when the ranges added cover
    // [0, size) exactly, each byte once; unknown when there is a gap, an
    // overlap or anything past the end.
    Fingerprint Whole(int64_t size) const;

private:
    struct Range {
        int64_t offset;
        int64_t size;
        uint32_t crc;
    };
    mutable platform::Mutex mutex_;
    std::vector<Range> ranges_;
    bool spoiled_ = false;  // a range could not be kept
};

// What this process wrote into a file: a step forgets a file before it
// opens it and notes it once the file is whole and closed; the completion
// mark takes the note, when the file still has the noted size, in place of
// reading the file back. `path` is a Windows path (case ignored); an unknown
// fingerprint notes nothing.
void NoteWritten(const std::string& path, const Fingerprint& written);
void ForgetWritten(const std::string& path);
// The note on `path`, taken away; false when there is none.
bool TakeWritten(const std::string& path, Fingerprint* written);

// True when `path` is a file whose bytes match `expected` (a known one).
bool FileMatches(const char* path, const Fingerprint& expected);

}  // namespace installation
