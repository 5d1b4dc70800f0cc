// bench_pipeline: the converter on an installation against the cost of moving
// its bytes. Times the whole zrv-iraq run (a warm-up, then REPEATS runs, with
// the peak resident memory of each), Steps 3, 7, 8 and 9 on their own, and
// for each the floor: reading what it reads and writing files of the sizes it
// writes, in 1 MiB blocks, on the same files in the same run.
//
// Usage: bench_pipeline --prefix DIR --bin DIR [--repeats N] [--wine-seconds S]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/CCat.h"
#include "converter/files/FilesSteps.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/shell/Driver.h"
#include "converter/shell/Theatre.h"
#include "converter/terrain/TerrainSteps.h"
#include "platform/dialog.h"
#include "platform/posix/prefix.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBlock = 1 << 20;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Host(const std::string& windowsPath) {
    std::optional<std::string> host = platform::posix::HostPath(windowsPath.c_str());
    if (!host) {
        std::fprintf(stderr, "bench_pipeline: no host path for %s\n", windowsPath.c_str());
        std::exit(1);
    }
    return *host;
}

int64_t SizeOf(const std::string& host) {
    FILE* f = std::fopen(host.c_str(), "rb");
    if (f == nullptr) return 0;
    std::fseek(f, 0, SEEK_END);
    const int64_t size = std::ftell(f);
    std::fclose(f);
    return size;
}

// The floor: read `bytes` from `from` at `offset`, write `sizes` into scratch files.
void ReadBytes(const std::string& from, int64_t offset, int64_t bytes) {
    std::vector<char> block(kBlock);
    FILE* f = std::fopen(from.c_str(), "rb");
    if (f == nullptr) return;
    std::fseek(f, static_cast<long>(offset), SEEK_SET);
    while (bytes > 0) {
        const size_t n = std::fread(block.data(), 1, std::min<int64_t>(bytes, kBlock), f);
        if (n == 0) break;
        bytes -= static_cast<int64_t>(n);
    }
    std::fclose(f);
}

void WriteBytes(const std::string& to, int64_t bytes) {
    std::vector<char> block(kBlock, 1);
    FILE* f = std::fopen(to.c_str(), "wb");
    while (bytes > 0) {
        const size_t n = std::fwrite(block.data(), 1, std::min<int64_t>(bytes, kBlock), f);
        bytes -= static_cast<int64_t>(n);
    }
    std::fclose(f);
}

struct Row {
    std::string name;
    double time;
    double floor;
};

// The catalogue tiles that Step 9's cut touches along one axis: output line
// r comes from tile (r - r / 86 + offset + (offset + r) / 86) / 86.
std::vector<int> RoadTiles(int32_t offset) {
    std::vector<int> tiles;
    for (int r = 0; r < 2914; ++r) {
        const int tile = (r - r / 86 + offset + (offset + r) / 86) / 86;
        if (tiles.empty() || tiles.back() != tile) tiles.push_back(tile);
    }
    return tiles;
}

// What bounds Step 9 beyond its I/O: inflating each catalogue entry it
// uses, once, as CCat does, on top of writing the road file.
void InflateRoadTiles(const std::string& catalogue, const std::string& to) {
    CCat cat;
    std::vector<char> path(catalogue.begin(), catalogue.end());
    path.push_back('\0');
    if (cat.Open(path.data()) == 0) return;
    for (int row : RoadTiles(RowOffset))
        for (int column : RoadTiles(ColumnOffset)) {
            void* data = nullptr;
            unsigned long size = 0;
            if (cat.LoadFile(row * 64 + column, &data, &size) != 0) cat.FreeFile(row * 64 + column);
        }
    cat.Close();
    WriteBytes(to, 17099552);
}

// Runs `argv` to its end; its wall time, and its peak resident memory in kB.
double RunProgram(const std::vector<std::string>& argv, long* peakKb) {
    const auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_pipeline: %s failed (status %d)\n", argv[0].c_str(), status);
        std::exit(1);
    }
    *peakKb = usage.ru_maxrss;
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::string prefix, bin;
    int repeats = 5;
    double wineSeconds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--prefix")
            prefix = argv[i + 1];
        else if (flag == "--bin")
            bin = argv[i + 1];
        else if (flag == "--repeats")
            repeats = std::atoi(argv[i + 1]);
        else if (flag == "--wine-seconds")
            wineSeconds = std::atof(argv[i + 1]);
    }
    if (prefix.empty() || bin.empty() || repeats < 1) {
        std::fprintf(
            stderr,
            "usage: bench_pipeline --prefix DIR --bin DIR [--repeats N] [--wine-seconds S]\n");
        return 2;
    }

    // The whole program, as a player runs it.
    long peakKb = 0;
    std::vector<double> whole;
    RunProgram({bin + "/zrv-iraq", "--prefix", prefix}, &peakKb);
    for (int r = 0; r < repeats; ++r) {
        long kb = 0;
        whole.push_back(RunProgram({bin + "/zrv-iraq", "--prefix", prefix}, &kb));
        peakKb = std::max(peakKb, kb);
    }

    std::string error;
    if (!platform::posix::UsePrefix(prefix, &error)) {
        std::fprintf(stderr, "bench_pipeline: %s\n", error.c_str());
        return 2;
    }
    platform::NullDialog dialog;
    auto context = [&](int n) { return MakeStepContext(dialog, n); };
    ResetConverterState();
    if (GetRegistryInfo(context(1)) != 0 || CreateIraqDirs(context(2)) != 0) {
        std::fprintf(stderr, "bench_pipeline: the installation is not complete\n");
        return 1;
    }
    const std::string f15 = std::string(RegistryInfo.F15WorldPath) + RegistryInfo.F15Name;
    const std::string out = std::string(NewWorldPath) + TheatreName;
    const std::string scratch = Host(std::string(NewWorldPath) + "bench-floor.tmp");

    auto timeStep = [&](const std::function<int32_t()>& step) {
        std::vector<double> t;
        for (int r = 0; r < repeats; ++r)
            t.push_back(Seconds([&] {
                if (step() != 0) {
                    std::fprintf(stderr, "bench_pipeline: a step failed\n");
                    std::exit(1);
                }
            }));
        return Median(t);
    };
    auto timeFloor = [&](const std::function<void()>& io) {
        std::vector<double> t;
        for (int r = 0; r < repeats; ++r) t.push_back(Seconds(io));
        return Median(t);
    };

    std::vector<Row> rows;
    // Step 3 reads two rows of 961 tiles for each of its 960 strips.
    const int64_t trnRead = 960LL * 2 * 961 * 72;
    const int64_t trnAt = 4 + (RowOffset / 3) * 129600LL + (ColumnOffset / 3) * 72LL;
    rows.push_back({"Step 3 (.smp)", timeStep([&] {
                        return CreateNewSmpFile(context(3), NewWorldPath, TheatreName, RowOffset,
                                                ColumnOffset);
                    }),
                    timeFloor([&] {
                        ReadBytes(Host(f15 + ".trn"), trnAt, trnRead);
                        WriteBytes(scratch, 66355300);
                    })});
    if (CopyUnchangedFiles(context(4), NewWorldPath, TheatreName, 1) != 0 ||
        EditLandPal(context(5), NewWorldPath, TheatreName) != 0 ||
        ReadTilColors(context(6), NewWorldPath, TheatreName) != 0) {
        std::fprintf(stderr, "bench_pipeline: Steps 4 to 6 failed\n");
        return 1;
    }
    rows.push_back({"Step 7 (CxU)",
                    timeStep([&] { return BuildCxuFiles(context(7), NewWorldPath, TheatreName); }),
                    timeFloor([&] {
                        ReadBytes(Host(out + ".smp"), 0, 66355300);
                        WriteBytes(scratch, 1198152 * 2 + 4274888 + 17099552);
                    })});
    const int64_t insIn = SizeOf(Host(f15 + ".ins"));
    rows.push_back({"Step 8 (.ins)", timeStep([&] {
                        return BuildInsFile(context(8), NewWorldPath, TheatreName, RowOffset,
                                            ColumnOffset);
                    }),
                    timeFloor([&] {
                        ReadBytes(Host(f15 + ".ins"), 0, insIn);
                        WriteBytes(scratch, SizeOf(Host(out + ".ins")));
                    })});
    const int64_t rdz = SizeOf(Host(f15 + ".rdz"));
    rows.push_back({"Step 9 (.rdu)", timeStep([&] {
                        return BuildRduFile(context(9), NewWorldPath, TheatreName, RowOffset,
                                            ColumnOffset);
                    }),
                    timeFloor([&] {
                        ReadBytes(Host(f15 + ".rdz"), 0, rdz);
                        WriteBytes(scratch, 17099552);
                    })});
    const double rduBound = timeFloor([&] { InflateRoadTiles(f15 + ".rdz", scratch); });
    std::remove(scratch.c_str());

    // The whole floor: the four steps' bytes and Step 4's copies.
    double floor = 0;
    for (const Row& r : rows) floor += r.floor;
    int64_t copied = SizeOf(Host(f15 + ".til"));
    for (const char* name :
         {"landpal.pcx", "firepal.pcx", "overcast.pcx", "skypal.pcx", "stormy.pcx"})
        copied += SizeOf(Host(std::string(RegistryInfo.F18WorldPath) + name));
    floor += timeFloor([&] {
        ReadBytes(Host(f15 + ".til"), 0, copied);
        WriteBytes(scratch, copied);
    });
    std::remove(scratch.c_str());
    rows.push_back({"Whole pipeline (zrv-iraq)", Median(whole), floor});

    std::printf("%-28s %12s %12s %8s\n", "", "median (ms)", "floor (ms)", "ratio");
    for (const Row& r : rows) {
        std::printf("%-28s %12.1f %12.1f %7.2fx\n", r.name.c_str(), r.time * 1e3, r.floor * 1e3,
                    r.time / r.floor);
        if (&r != &rows[3]) continue;
        std::printf("%-28s %12.1f %12.1f %7.2fx   (its I/O and the inflating of its %zu entries)\n",
                    "  against inflate + I/O", r.time * 1e3, rduBound * 1e3, r.time / rduBound,
                    RoadTiles(RowOffset).size() * RoadTiles(ColumnOffset).size());
    }
    std::printf("\nPeak resident memory of zrv-iraq: %.1f MB\n", peakKb / 1024.0);
    if (wineSeconds > 0)
        std::printf(
            "ZRV_Iraq.exe under Wine, Install to the closing message: %.1f ms, %.2fx the native "
            "run\n",
            wineSeconds * 1e3, wineSeconds / Median(whole));
    std::printf("Median of %d runs after a warm-up, %ld cores.\n", repeats,
                sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}
