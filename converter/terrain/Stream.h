// A stream that is closed on every path out of a step.
#pragma once

#include <cstdio>

class Stream {
public:
    explicit Stream(FILE* file) : file_(file) {}
    ~Stream() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Closes what it held and takes `file`.
    void Reset(FILE* file) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = file;
    }

    FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

    // False when the buffered data could not be written out.
    bool Close() {
        FILE* file = file_;
        file_ = nullptr;
        return file != nullptr && std::fclose(file) == 0;
    }

private:
    FILE* file_;
};
