// bench_mark: the completion mark's two costs on a converted installation:
// writing it (every output fingerprinted) and checking it (every output read
// again), as the converter's last step and the swapper do them. Run it pinned
// (taskset) to see how it follows the cores.
//
// Usage: bench_mark PREFIX [REPEATS]   (PREFIX: a prefix zrv-iraq converted)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "installation/backup_record.h"
#include "installation/converted_theatre.h"
#include "platform/posix/prefix.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double Median(int repeats, F work) {
    std::vector<double> t;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        work();
        t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_mark PREFIX [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 9;
    std::string error;
    if (!platform::posix::UsePrefix(argv[1], &error)) {
        std::fprintf(stderr, "bench_mark: %s\n", error.c_str());
        return 1;
    }
    const char* install = "C:\\Games\\JF18\\";
    std::string why;
    if (!installation::ConversionComplete(install, &why)) {
        std::fprintf(stderr, "bench_mark: not a converted installation: %s\n", why.c_str());
        return 1;
    }
    const double mark = Median(repeats, [&] {
        if (!installation::MarkConversionComplete(install)) std::exit(1);
    });
    const double check = Median(repeats, [&] {
        if (!installation::ConversionComplete(install, nullptr)) std::exit(1);
    });
    std::printf("MarkConversionComplete %6.1f ms   ConversionComplete %6.1f ms   (median of %d)\n",
                mark * 1e3, check * 1e3, repeats);
    return 0;
}
