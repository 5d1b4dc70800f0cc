// A file read and written at explicit offsets, with no stream position and no
// buffer between: several threads may read or write one at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class PositionedFile {
public:
    PositionedFile() = default;
    explicit PositionedFile(intptr_t handle) : handle_(handle) {}
    ~PositionedFile() { Close(); }
    PositionedFile(PositionedFile&& other) noexcept : handle_(other.handle_) {
        other.handle_ = kNone;
    }
    PositionedFile& operator=(PositionedFile&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            other.handle_ = kNone;
        }
        return *this;
    }
    PositionedFile(const PositionedFile&) = delete;
    PositionedFile& operator=(const PositionedFile&) = delete;

    explicit operator bool() const { return handle_ != kNone; }

    // Up to `size` bytes from `offset`, the count read. Fewer only where the
    // file ends, errno then 0, or where a read failed, errno then the reason
    // (LastErrorText() gives it) and the count what came before the failure.
    // The bytes of `data` past those read keep what they held. A caller
    // that needs the bytes checks the count: a short read is no data.
    std::size_t ReadAt(int64_t offset, void* data, std::size_t size) const;
    // All `size` bytes at `offset`, or false.
    bool WriteAt(int64_t offset, const void* data, std::size_t size) const;
    // Asks the file system for the blocks of a file that is to grow to
    // `size` bytes, in one go rather than as the writes arrive from several
    // threads (where it can); a file that holds them already is left as it
    // is. Its size stays as the writes make it. Only a hint: nothing is
    // reported.
    void Reserve(int64_t size) const;
    // The file's size, or -1 when it cannot be known.
    int64_t Size() const;
    // Cuts the file to `size` bytes (or extends it with zeros).
    bool Truncate(int64_t size) const;
    // False when the file was not open or its close failed.
    bool Close();

    static constexpr intptr_t kNone = -1;

private:
    intptr_t handle_ = kNone;
};

// An existing file for reading; fails where OpenStream(path, "rb") would.
PositionedFile OpenForReading(const char* path);

// A file for writing in place: created when missing, its old bytes kept
// until they are overwritten, the caller truncating it to its final size.
// Rewriting a file of the same size so frees and allocates no blocks, where
// "wb" would first free all of them. Fails where OpenStream(path, "wb")
// would, a read-only file and a link among them.
PositionedFile OpenForRewriting(const char* path);

}  // namespace platform
