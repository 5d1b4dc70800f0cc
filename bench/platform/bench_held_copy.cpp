// bench_held_copy: the cost of holding folders. Copies 49 files of 64 KiB
// into a folder two levels below the installation's (CopyFileUnflushed: no
// flush, whose time would hide the seam's own), and removes them, by path
// and with the folders held, rounds of each in turn; the median of REPEATS
// rounds. Natively on a scratch prefix in $TMPDIR; the Windows build (under
// Wine) in a scratch folder on drive C:.
// Usage: bench_held_copy [REPEATS]   (default 9)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/held_folders.h"
#if defined(_WIN32)
#include <windows.h>
#else
#include "tests/support/empty_prefix.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 49;
std::string g_root;  // the installation's folder, ending in a backslash

double Round(bool held, bool copies) {
    // copies: CopyFileUnflushed of each file; else RemoveFile of each.
    std::string why;
    if (held && (!platform::HoldFolder(g_root.c_str(), &why) ||
                 !platform::HoldFolder((g_root + "iraq\\backup\\").c_str(), &why))) {
        std::fprintf(stderr, "bench_held_copy: %s\n", why.c_str());
        std::exit(1);
    }
    const auto start = Clock::now();
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = g_root + "iraq\\backup\\f" + std::to_string(i) + ".dat";
        const bool ok = copies ? platform::CopyFileUnflushed((g_root + "source.dat").c_str(),
                                                             name.c_str(), true)
                               : platform::RemoveFile(name.c_str());
        if (!ok) {
            std::fprintf(stderr, "bench_held_copy: %s: %s\n", name.c_str(),
                         platform::LastErrorText().c_str());
            std::exit(1);
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    platform::ReleaseHeldFolders();
    return ms;
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
#if defined(_WIN32)
    g_root = "C:\\zrv-bench-" + std::to_string(GetCurrentProcessId()) + "\\";
    for (const char* folder : {"", "iraq\\", "iraq\\backup\\"})
        platform::MakeDirectory((g_root + folder).c_str());
#else
    std::string error;
    const std::string prefix = testsupport::MakeEmptyPrefix("bench", {"F18/iraq/backup"}, &error);
    if (prefix.empty()) {
        std::fprintf(stderr, "bench_held_copy: %s\n", error.c_str());
        return 1;
    }
    g_root = "C:\\F18\\";
#endif
    const std::vector<char> block(64 * 1024, 'x');
    platform::WriteFileWhole((g_root + "source.dat").c_str(), block.data(), block.size());
    std::vector<double> times[2][2];  // [held][copies]
    for (int i = 0; i < repeats; ++i) {
        for (const bool held : {false, true}) {
            times[held][true].push_back(Round(held, true));
            times[held][false].push_back(Round(held, false));
        }
    }
    for (const bool copies : {true, false}) {
        const double byPath = Median(times[false][copies]);
        const double held = Median(times[true][copies]);
        std::printf("%s %d files: by path %.2f ms, held %.2f ms (%+.1f%%)\n",
                    copies ? "CopyFileUnflushed 64 KiB," : "RemoveFile,              ", kFiles,
                    byPath, held, 100.0 * (held - byPath) / byPath);
    }
#if defined(_WIN32)
    platform::RemoveFile((g_root + "source.dat").c_str());
    for (const char* folder : {"iraq\\backup\\", "iraq\\", ""})
        platform::RemoveEmptyDirectory((g_root + folder).c_str());
#else
    std::error_code ignored;
    std::filesystem::remove_all(prefix, ignored);
#endif
    return 0;
}
