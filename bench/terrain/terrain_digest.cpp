// terrain_digest [passes]: runs Step 3 at several offsets on a full-size
// random JF15 grid and Step 7 on each result, and prints a hash of every file
// written, so that a change to either step can be checked for identical
// output byte for byte: run it before and after and compare the lines. With
// `passes` > 1 it repeats Steps 3 and 7 at the first offset that many times
// more and prints their CPU time, a steady target for callgrind or perf.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

std::string g_root;

// Every field random but the texture, which is below 1120.
void WriteTrn() {
    platform::Stream f(std::fopen((g_root + "jf15/iraq.trn").c_str(), "wb"));
    const uint8_t side[4] = {0x18, 0x15, 0, 0};  // 5400
    std::fwrite(side, 1, 4, f.get());
    std::vector<uint8_t> row(129600);
    uint64_t x = 88172645463325252ull;
    for (int r = 0; r < 1800; ++r) {
        for (std::size_t at = 0; at < row.size(); at += 8) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            uint64_t cell = x & ~(uint64_t{0xFFFF} << 32);
            cell |= uint64_t((x >> 40) % 1120) << 32;
            std::memcpy(&row[at], &cell, 8);
        }
        std::fwrite(row.data(), 1, row.size(), f.get());
    }
}

uint64_t Hash(const std::string& path) {
    platform::Stream f(std::fopen(path.c_str(), "rb"));
    if (!f) return 0;
    uint64_t h = 1469598103934665603ull;
    std::vector<uint8_t> block(1 << 20);
    std::size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f.get())) > 0)
        for (std::size_t i = 0; i < n; ++i) h = (h ^ block[i]) * 1099511628211ull;
    return h;
}

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 0;
    std::string error;
    const std::string prefix =
        testsupport::MakeEmptyPrefix("digest", {"bench/jf15", "bench/iraq"}, &error);
    if (prefix.empty()) {
        std::fprintf(stderr, "terrain_digest: %s\n", error.c_str());
        return 1;
    }
    g_root = prefix + "/drive_c/bench/";
    std::snprintf(RegistryInfo.F15WorldPath, platform::kPathSize, "C:\\bench\\jf15\\");
    std::snprintf(RegistryInfo.F15Name, platform::kPathSize, "iraq");
    std::snprintf(NewWorldPath, platform::kPathSize, "C:\\bench\\iraq\\");
    for (int t = 0; t < kTextureCount; ++t) TilColors[t] = static_cast<uint8_t>(t * 7 + t / 256);
    for (int i = 0; i < 256; ++i) LandPalette565[i] = To565(LandPalette[i]);
    WriteTrn();

    platform::NullDialog dialog;
    const StepContext step3 = MakeStepContext(dialog, 3);
    const StepContext step7 = MakeStepContext(dialog, 7);
    const int32_t offsets[][2] = {{430, 1634}, {0, 0}, {1, 2}, {2, 1}, {2520, 2519}, {5, 1000}};
    int status = 0;
    for (const auto& o : offsets) {
        const int32_t s3 = CreateNewSmpFile(step3, NewWorldPath, "iraq", o[0], o[1]);
        const int32_t s7 = s3 == 0 ? BuildCxuFiles(step7, NewWorldPath, "iraq") : 0;
        std::printf("offset %d,%d: steps %d %d", o[0], o[1], s3, s7);
        for (const char* ext : {".smp", ".c4u", ".h4u", ".c2u", ".c1u"})
            std::printf(" %s %016llx", ext,
                        static_cast<unsigned long long>(Hash(g_root + "iraq/iraq" + ext)));
        std::printf("\n");
        if (s3 != 0 || s7 != 0) status = 1;
    }
    if (passes > 0) {
        double t3 = 0, t7 = 0;
        for (int p = 0; p < passes; ++p) {
            double t = CpuMs();
            CreateNewSmpFile(step3, NewWorldPath, "iraq", 430, 1634);
            t3 += CpuMs() - t;
            t = CpuMs();
            BuildCxuFiles(step7, NewWorldPath, "iraq");
            t7 += CpuMs() - t;
        }
        std::printf("CPU per pass: Step 3 %.1f ms, Step 7 %.1f ms\n", t3 / passes, t7 / passes);
    }
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
    return status;
}
