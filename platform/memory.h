// Large working arrays (megabytes, kept for a whole step) straight from the
// system rather than the heap: zero-filled, and on Linux backed by huge pages
// where the kernel offers them, so that filling 16 MB costs a few page faults
// instead of four thousand.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace platform {

// `bytes` of zeroed memory, or nullptr when the system has none to give.
void* AllocateLarge(std::size_t bytes);
// Gives back what AllocateLarge returned for the same `bytes`.
void FreeLarge(void* memory, std::size_t bytes);

// An array of `count` zeroed T from AllocateLarge; empty when that failed.
template <class T>
class LargeArray {
    static_assert(std::is_trivial<T>::value, "the memory is used as it comes: zeroed bytes");

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t count)
        : data_(static_cast<T*>(AllocateLarge(count * sizeof(T)))),
          bytes_(data_ != nullptr ? count * sizeof(T) : 0) {}
    ~LargeArray() { reset(); }
    LargeArray(LargeArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
    LargeArray& operator=(LargeArray&& other) noexcept {
        if (this != &other) {
            reset();
            data_ = std::exchange(other.data_, nullptr);
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    LargeArray(const LargeArray&) = delete;
    LargeArray& operator=(const LargeArray&) = delete;

    T* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    T& operator[](std::size_t i) const { return data_[i]; }

    void reset() {
        if (data_ != nullptr) FreeLarge(data_, bytes_);
        data_ = nullptr;
        bytes_ = 0;
    }

private:
    T* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace platform
