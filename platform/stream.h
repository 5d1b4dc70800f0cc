// A FILE* (from OpenStream, say) closed on every way out of the scope that
// holds it.
#pragma once

#include <cstdio>

namespace platform {

class Stream {
public:
    explicit Stream(std::FILE* file = nullptr) : file_(file) {}
    ~Stream() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    Stream(Stream&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
    Stream& operator=(Stream&& other) noexcept {
        if (this != &other) {
            Close();
            file_ = other.file_;
            other.file_ = nullptr;
        }
        return *this;
    }

    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

    // True when the buffered bytes reached the file. A stream that holds no
    // file (never opened, or closed already) has written nothing: false.
    bool Close() {
        std::FILE* file = file_;
        file_ = nullptr;
        return file != nullptr && std::fclose(file) == 0;
    }

private:
    std::FILE* file_;
};

}  // namespace platform
