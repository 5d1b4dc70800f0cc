// A FILE* that is closed on every way out of a step; Close() reports whether
// the buffered bytes reached the file.
#pragma once

#include <cstdio>

class Stream {
public:
    explicit Stream(std::FILE* file = nullptr) : file_(file) {}
    ~Stream() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

    bool Close() {
        std::FILE* file = file_;
        file_ = nullptr;
        return file == nullptr || std::fclose(file) == 0;
    }

private:
    std::FILE* file_;
};
