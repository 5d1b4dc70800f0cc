// bench_terrain [repetitions]: times Step 3 (the .smp cut) and Step 7 (the
// four rasters) on a full-size synthetic JF15 grid, each beside the plain
// large-block reads and writes of the same number of bytes, in one run on a
// scratch Wine prefix under /tmp. Also reports each step's peak memory, from
// a child process that runs the step once.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "converter/files/LandPalette.h"
#include "converter/install/RegistryInfo.h"
#include "converter/terrain/TerrainSteps.h"
#include "converter/terrain/TilColors.h"
#include "platform/dialog.h"
#include "platform/posix/prefix.h"
#include "platform/stream.h"
#include "tests/support/empty_prefix.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr int64_t kTrnBytes = 4 + 1800LL * 129600;

std::string g_root;  // the host folder of C:\bench

std::string Host(const std::string& name) { return g_root + name; }

// Dirty pages of the run before are flushed first, so that no run pays for
// the write-back of another.
double Seconds(const std::function<void()>& run) {
    sync();
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A JF15 grid of 5400 x 5400 cells with random heights, flags and textures.
void WriteTrn() {
    platform::Stream f(std::fopen(Host("jf15/iraq.trn").c_str(), "wb"));
    const uint8_t side[4] = {0x18, 0x15, 0, 0};  // 5400
    std::fwrite(side, 1, 4, f.get());
    std::vector<uint8_t> row(129600);
    uint32_t x = 2463534242u;
    for (int r = 0; r < 1800; ++r) {
        for (std::size_t at = 0; at < row.size(); at += 8) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            const uint16_t texture = static_cast<uint16_t>((x >> 8) % 1120);
            const uint8_t cell[8] = {uint8_t(x),
                                     uint8_t(x >> 24),
                                     uint8_t(x >> 3),
                                     uint8_t(x >> 11),
                                     uint8_t(texture),
                                     uint8_t(texture >> 8),
                                     0,
                                     0};
            std::memcpy(&row[at], cell, 8);
        }
        std::fwrite(row.data(), 1, row.size(), f.get());
    }
}

// Reads `bytes` of `source` from `offset` and writes files of `sizes`, in
// 1 MiB blocks through the same buffered streams the steps use.
// The outputs are named after `tag` and overwritten run after run, as the
// step overwrites its own.
void CopyFloor(const std::string& tag, const std::string& source, long offset, int64_t bytes,
               const std::vector<int64_t>& sizes) {
    std::vector<uint8_t> block(kBlock);
    platform::Stream in(std::fopen(source.c_str(), "rb"));
    std::fseek(in.get(), offset, SEEK_SET);
    int64_t left = bytes;
    while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(left, kBlock));
        if (std::fread(block.data(), 1, n, in.get()) != n) std::fseek(in.get(), offset, SEEK_SET);
        left -= static_cast<int64_t>(n);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        platform::Stream out(std::fopen(Host(tag + std::to_string(i)).c_str(), "wb"));
        for (int64_t left = sizes[i]; left > 0; left -= static_cast<int64_t>(kBlock))
            std::fwrite(block.data(), 1, static_cast<std::size_t>(std::min<int64_t>(left, kBlock)),
                        out.get());
    }
}

double CpuSeconds(const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; }

struct Figures {
    double best = 1e9;
    double user = 0;  // summed over the runs
    double system = 0;
    std::vector<double> all;
    void Time(const std::function<void()>& run) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const double s = Seconds(run);
        getrusage(RUSAGE_SELF, &after);
        user += CpuSeconds(after.ru_utime) - CpuSeconds(before.ru_utime);
        system += CpuSeconds(after.ru_stime) - CpuSeconds(before.ru_stime);
        all.push_back(s);
        best = std::min(best, s);
    }
    std::string Cpu() const {
        char text[64];
        std::snprintf(text, sizeof text, "user %.1f sys %.1f ms", user * 1e3 / all.size(),
                      system * 1e3 / all.size());
        return text;
    }
    double Median() {
        std::vector<double> v = all;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

// The peak resident memory of a child that runs `run` once, less that of a
// child that does nothing, in KiB.
long ChildPeakKiB(const std::function<void()>& run) {
    auto peak = [](const std::function<void()>& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        return usage.ru_maxrss;
    };
    return peak(run) - peak([] {});
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Every run's large blocks come fresh from the system, as in the one run
    // of a real conversion; glibc would otherwise keep them for later runs.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::string error;
    const std::string prefix =
        testsupport::MakeEmptyPrefix("bench", {"bench/jf15", "bench/iraq"}, &error);
    if (prefix.empty()) {
        std::fprintf(stderr, "bench_terrain: %s\n", error.c_str());
        return 1;
    }
    g_root = prefix + "/drive_c/bench/";
    std::snprintf(RegistryInfo.F15WorldPath, platform::kPathSize, "C:\\bench\\jf15\\");
    std::snprintf(RegistryInfo.F15Name, platform::kPathSize, "iraq");
    std::snprintf(NewWorldPath, platform::kPathSize, "C:\\bench\\iraq\\");
    for (int t = 0; t < kTextureCount; ++t) TilColors[t] = static_cast<uint8_t>(t * 7);
    for (int i = 0; i < 256; ++i) LandPalette565[i] = To565(LandPalette[i]);

    std::fprintf(stderr, "writing a 5400 x 5400 grid (%lld bytes)...\n",
                 static_cast<long long>(kTrnBytes));
    WriteTrn();

    platform::NullDialog dialog;
    const StepContext step3 = MakeStepContext(dialog, 3);
    const StepContext step7 = MakeStepContext(dialog, 7);
    auto run3 = [&] {
        if (CreateNewSmpFile(step3, NewWorldPath, "iraq", 430, 1634) != 0) std::abort();
    };
    auto run7 = [&] {
        if (BuildCxuFiles(step7, NewWorldPath, "iraq") != 0) std::abort();
    };
    // Step 3 reads two runs of 961 tiles per strip, 960 strips, and writes the .smp.
    const int64_t read3 = 960LL * 2 * 69192;
    const long trnStart = 4 + 143L * 129600;
    auto floor3 = [&] { CopyFloor("floor3-", Host("jf15/iraq.trn"), trnStart, read3, {66355300}); };
    auto floor7 = [&] {
        CopyFloor("floor7-", Host("iraq/iraq.smp"), 0, 66355300,
                  {1198152, 1198152, 4274888, 17099552});
    };

    // The same, plus first writes to 33,177,600 bytes of fresh memory: the
    // two 16-bit arrays that Step 7 must fill, and the page faults they cost.
    auto floor7Arrays = [&] {
        const std::size_t bytes = 4 * kSmpCellCount;
        void* arrays =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (arrays == MAP_FAILED) std::abort();
        for (std::size_t i = 0; i < bytes; i += 4096) static_cast<volatile uint8_t*>(arrays)[i] = 1;
        floor7();
        munmap(arrays, bytes);
    };

    run3();  // warm the page cache and make the .smp
    run7();
    floor3();
    floor7();
    Figures s3, f3, s7, f7, f7a;
    for (int i = 0; i < reps; ++i) {
        s3.Time(run3);
        f3.Time(floor3);
        s7.Time(run7);
        f7.Time(floor7);
        f7a.Time(floor7Arrays);
    }
    const long mem3 = ChildPeakKiB(run3);
    const long mem7 = ChildPeakKiB(run7);

    std::printf("cores online: %ld; steps run on one thread; %d repetitions, best (median)\n",
                sysconf(_SC_NPROCESSORS_ONLN), reps);
    std::printf(
        "Step 3  %7.1f ms (%7.1f)   I/O floor %7.1f ms (%7.1f)   ratio %.2f   peak memory +%ld "
        "KiB\n",
        s3.best * 1e3, s3.Median() * 1e3, f3.best * 1e3, f3.Median() * 1e3, s3.best / f3.best,
        mem3);
    std::printf(
        "Step 7  %7.1f ms (%7.1f)   I/O floor %7.1f ms (%7.1f)   ratio %.2f   peak memory +%ld "
        "KiB\n",
        s7.best * 1e3, s7.Median() * 1e3, f7.best * 1e3, f7.Median() * 1e3, s7.best / f7.best,
        mem7);
    std::printf(
        "Step 7 against the floor with its arrays' fresh memory: %.1f ms (%.1f), ratio %.2f\n",
        f7a.best * 1e3, f7a.Median() * 1e3, s7.best / f7a.best);
    std::printf("mean CPU: Step 3 %s, floor %s; Step 7 %s, floor %s\n", s3.Cpu().c_str(),
                f3.Cpu().c_str(), s7.Cpu().c_str(), f7.Cpu().c_str());
    std::printf("Step 3 moves %lld bytes in, 66355300 out; Step 7 66355300 in, 23770744 out\n",
                static_cast<long long>(read3));

    std::error_code ignored;
    fs::remove_all(prefix, ignored);
    return 0;
}
