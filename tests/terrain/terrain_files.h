// Helpers for the terrain and theatre-file tests: cells at their byte offsets
// in large sparse files, and (native build) a real full disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>

#include "tests/support/failing_reads.h"
#include "tests/support/pinned_cores.h"
#include "tests/support/write_limit.h"
#endif

#include "tests/support/recording_dialog.h"

namespace terraintest {

// The four fields of a cell as the files hold them.
struct Cell {
    uint16_t flags = 0;
    uint16_t height = 0;
    uint16_t texture = 0;
    uint16_t peak = 0;
    bool operator==(const Cell& o) const {
        return flags == o.flags && height == o.height && texture == o.texture && peak == o.peak;
    }
};

inline std::vector<uint8_t> Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// JF15's grid of 1800 tiles per tile row, and the new 2880-cell map.
constexpr int64_t kTrnFullBytes = 4 + 1800LL * 129600;
constexpr int64_t kSmpBytes = 66355300;
inline int64_t TrnOffset(int R, int C) {
    return 4 + (R / 3) * 129600LL + (C / 3) * 72 + (R % 3) * 24 + (C % 3) * 8;
}
inline int64_t SmpOffset(int r, int c) {
    return 100 + (r / 3) * 69120LL + (c / 3) * 72 + (r % 3) * 24 + (c % 3) * 8;
}

// A second name for an existing file (local paths).
inline bool HardLink(const std::string& existing, const std::string& second) {
#if defined(_WIN32)
    return CreateHardLinkA(second.c_str(), existing.c_str(), nullptr) != FALSE;
#else
    return ::link(existing.c_str(), second.c_str()) == 0;
#endif
}

// An existing file opened once for many small reads and writes.
class CellFile {
public:
    CellFile(const std::string& localPath, const char* mode)
        : file_(std::fopen(localPath.c_str(), mode)) {
        if (file_ == nullptr) throw std::runtime_error("cannot open " + localPath);
    }
    ~CellFile() { std::fclose(file_); }
    CellFile(const CellFile&) = delete;
    CellFile& operator=(const CellFile&) = delete;

    void Put(int64_t offset, const Cell& cell) {
        const uint16_t v[4] = {cell.flags, cell.height, cell.texture, cell.peak};
        uint8_t bytes[8];
        for (int i = 0; i < 4; ++i) {
            bytes[2 * i] = uint8_t(v[i]);
            bytes[2 * i + 1] = uint8_t(v[i] >> 8);
        }
        PutBytes(offset, bytes, sizeof bytes);
    }
    Cell Get(int64_t offset) {
        uint8_t b[8] = {};
        GetBytes(offset, b, sizeof b);
        auto u16 = [&](int i) { return uint16_t(b[2 * i] | b[2 * i + 1] << 8); };
        return {u16(0), u16(1), u16(2), u16(3)};
    }
    void PutBytes(int64_t offset, const void* bytes, size_t n) {
        std::fseek(file_, static_cast<long>(offset), SEEK_SET);
        std::fwrite(bytes, 1, n, file_);
    }
    std::vector<uint8_t> GetBytes(int64_t offset, size_t n) {
        std::vector<uint8_t> bytes(n);
        GetBytes(offset, bytes.data(), n);
        return bytes;
    }
    void GetBytes(int64_t offset, void* bytes, size_t n) {
        std::fseek(file_, static_cast<long>(offset), SEEK_SET);
        if (std::fread(bytes, 1, n, file_) != n) throw std::runtime_error("short read");
    }

private:
    FILE* file_;
};

// Whether this build's tests can make the reads of a file that a step holds
// open fail (tests/support/failing_reads.h): the Linux build's can.
#if defined(_WIN32)
constexpr bool kReadsCanFail = false;
#else
constexpr bool kReadsCanFail = true;
#endif

// Makes the reads of the open file `local` fail from Break() on, until
// Mend() or the end of the object (where kReadsCanFail).
class ReadBreaker {
public:
    void Break(const std::string& local) {
#if !defined(_WIN32)
        failing_.emplace(local);
#else
        (void)local;
#endif
    }
    bool Broken() const {
#if !defined(_WIN32)
        return failing_ && failing_->Broken();
#else
        return false;
#endif
    }
    void Mend() {
#if !defined(_WIN32)
        failing_.reset();
#endif
    }

private:
#if !defined(_WIN32)
    std::optional<testsupport::FailingReads> failing_;
#endif
};

// A recording dialog that runs `act` once, as the step under test logs or
// moves its bar in the way `when` picks: a test changes a file that the step
// holds open while it works, at a point of the step's own.
class ActingDialog : public testsupport::RecordingDialog {
public:
    void When(std::function<bool(const Event&)> when, std::function<void()> act) {
        when_ = std::move(when);
        act_ = std::move(act);
    }
    // At the n-th StepIt from now, of any bar.
    void AtStepIt(int n, std::function<void()> act) {
        int seen = 0;
        When([seen, n](const Event& e) mutable { return e.kind == Kind::StepIt && ++seen == n; },
             std::move(act));
    }
    // As the step logs `line`.
    void AtLine(const std::string& line, std::function<void()> act) {
        When([line](const Event& e) { return e.kind == Kind::Line && e.text == line; },
             std::move(act));
    }

    void AddLine(int listId, const char* text) override {
        RecordingDialog::AddLine(listId, text);
        Check();
    }
    void SetPos(int barId, int pos) override {
        RecordingDialog::SetPos(barId, pos);
        Check();
    }
    void StepIt(int barId) override {
        RecordingDialog::StepIt(barId);
        Check();
    }

private:
    void Check() {
        if (!act_ || !when_(events.back())) return;
        std::function<void()> act = std::move(act_);
        act_ = nullptr;
        act();
    }
    std::function<bool(const Event&)> when_;
    std::function<void()> act_;
};

#if !defined(_WIN32)
// The descriptors this process holds, to see that a step closed its files.
inline int OpenDescriptors() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++n;
        closedir(dir);
    }
    return n;
}
#endif

}  // namespace terraintest
