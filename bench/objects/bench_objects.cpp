// bench_objects: Step 9 beside its floor (writing its 17,099,552 bytes in
// large blocks plus loading the catalogue entries it needs through CCat), and
// Step 8 on 10,000, 100,000 and 1,000,000 records to show linear growth.
// Usage: bench_objects [REPEATS]   (median of REPEATS runs, default 5)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "catalogue/CCat.h"
#include "catalogue/CatalogueWriter.h"
#include "converter/framework/Driver.h"
#include "converter/framework/Theatre.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/posix/prefix.h"
#include "platform/stream.h"
#include "tests/support/empty_prefix.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Ends the program if the prefix can't be made, so the benches get a path they can write under;
// main removes the folder at the end.
std::string MakePrefix() {
    std::string error;
    const std::string dir =
        testsupport::MakeEmptyPrefix("bench", {"jf15/iraq", "f18/iraq"}, &error);
    if (dir.empty()) {
        std::fprintf(stderr, "bench_objects: %s\n", error.c_str());
        std::exit(1);
    }
    return dir;
}

void WriteHost(const std::string& path, const Bytes& bytes) {
    platform::Stream f(std::fopen(path.c_str(), "wb"));
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
}

// Needs at least one repeat, since the middle element is read unconditionally; main raises its
// argument to 1 for this. An even count gives the upper of the two middle times: 4 runs give index
// 2, the third fastest.
template <typename F>
double Median(int repeats, F&& run) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Road tiles: a few straight roads of nonzero values on zero, as a road grid
// looks; or noise, which no deflate shrinks.
Bytes RoadTiles(bool noise, std::vector<Bytes>* tiles) {
    // A fixed seed gives the same tiles on every run, so timings can be compared.
    std::minstd_rand rng(1);
    // 4096 entries are 64 rows of 64 tiles, and 14792 bytes are 86 x 86 cells of two bytes each.
    tiles->assign(4096, Bytes(14792, 0));
    for (Bytes& t : *tiles) {
        if (noise) {
            for (uint8_t& b : t) b = static_cast<uint8_t>(rng() >> 5);
            continue;
        }
        const int roads = rng() % 4;
        for (int k = 0; k < roads; ++k) {
            const int line = rng() % 86;
            const uint16_t value = static_cast<uint16_t>(1 + rng() % 40);
            for (int i = 0; i < 86; ++i) {
                // Odd k runs along a row, even k down a column. With k = 1 and line = 2 the cells
                // are 172 to 257; with k = 0 they are 2, 88, 174 and so on. A later road
                // overwrites an earlier one where they cross.
                const int cell = k % 2 ? line * 86 + i : i * 86 + line;
                t[2 * cell] = static_cast<uint8_t>(value);
                t[2 * cell + 1] = static_cast<uint8_t>(value >> 8);
            }
        }
    }
    Bytes file;
    catalogue::EncodeCatalogue(*tiles, &file);
    return file;
}

void BenchStep9(const std::string& prefix, int repeats, bool noise) {
    std::vector<Bytes> tiles;
    const Bytes file = RoadTiles(noise, &tiles);
    // This is the host side of C:\jf15\iraq\iraq.rdz, which the read loop below opens; the second
    // call replaces the first call's catalogue.
    WriteHost(prefix + "/drive_c/jf15/iraq/iraq.rdz", file);
    platform::NullDialog dialog;
    const StepContext context = MakeStepContext(dialog, 9);

    const double step = Median(repeats, [&] {
        if (BuildRduFile(context, NewWorldPath, TheatreName, RowOffset, ColumnOffset) != 0)
            std::exit(1);
    });
    // The floor, part 1: the same bytes in 1 MiB writes through the same seam.
    const Bytes block(1 << 20, 0x11);
    const double write = Median(repeats, [&] {
        platform::Stream out(platform::OpenStream("C:\\f18\\iraq\\floor.rdu", "wb"));
        // Sixteen full blocks leave 322,336 bytes, which the last pass writes as a short block.
        for (std::size_t left = 17099552; left > 0;) {
            const std::size_t n = std::min(left, block.size());
            std::fwrite(block.data(), 1, n, out.get());
            left -= n;
        }
    });
    // Part 2: loading and releasing each of the 1,190 entries the step needs.
    const double read = Median(repeats, [&] {
        CCat cat;
        char path[] = "C:\\jf15\\iraq\\iraq.rdz";
        if (cat.Open(path) == 0) std::exit(1);
        // 34 rows by 35 columns make the 1,190 entries, from 5 * 64 + 19 = 339 to 38 * 64 + 53 =
        // 2485. These bounds are fixed here while the step is given RowOffset and ColumnOffset, so
        // they must change together.
        for (int row = 5; row <= 38; ++row)
            for (int column = 19; column <= 53; ++column) {
                void* data;
                unsigned long size;
                cat.LoadFile(row * 64 + column, &data, &size);
                // Released before the next load, so the loop holds one entry at a time.
                cat.FreeFile(row * 64 + column);
            }
        cat.Close();
    });
    std::printf(
        "Step 9, %s catalogue (%.1f MB): step %.1f ms; floor %.1f ms (write %.1f + read %.1f); "
        "ratio %.2f\n",
        noise ? "incompressible" : "road-like", file.size() / 1e6, step, write + read, write, read,
        step / (write + read));
}

// Builds records of a 4-byte size followed by that many bytes. About a quarter are 110 bytes and
// the rest 82, so a record averages about 93 bytes with its size, and 10,000 records come to about
// 0.93 MB.
Bytes InsSource(int records) {
    std::minstd_rand rng(2);
    Bytes file;
    const double columnShift = ColumnOffset * GridCellSize;
    const double rowShift = RowOffset * GridCellSize;
    auto put64 = [](uint8_t* p, double d) { std::memcpy(p, &d, 8); };  // little-endian host
    for (int i = 0; i < records; ++i) {
        const uint32_t size = rng() % 4 == 0 ? 110 : 82;
        Bytes entry(4 + size, 0);
        std::memcpy(entry.data(), &size, 4);
        uint8_t* r = entry.data() + 4;
        // About a tenth fall outside the map.
        auto column = [&] { return columnShift + (rng() % 880000) * 1.0 - 40000; };
        auto row = [&] { return rowShift + (rng() % 880000) * 1.0 - 40000; };
        put64(r + 20, column());
        put64(r + 36, row());
        const int32_t type = static_cast<int32_t>(rng() % 400);
        // Copied bytewise because offset 54 follows the 4-byte size and so lands at byte 58 of the
        // entry, which is not aligned for an int32_t.
        std::memcpy(r + 54, &type, 4);
        // Only the long records have room for two more points; the last one ends at byte 102 of
        // 110.
        if (size == 110)
            for (std::size_t at : {70, 86}) {
                put64(r + at, column());
                put64(r + at + 8, row());
            }
        file.insert(file.end(), entry.begin(), entry.end());
    }
    // A zero size closes the list.
    file.insert(file.end(), 4, 0);
    return file;
}

void BenchStep8(const std::string& prefix, int repeats) {
    platform::NullDialog dialog;
    const StepContext context = MakeStepContext(dialog, 8);
    double first = 0;
    for (int records : {10000, 100000, 1000000}) {
        const Bytes source = InsSource(records);
        WriteHost(prefix + "/drive_c/jf15/iraq/iraq.ins", source);
        const double ms = Median(repeats, [&] {
            if (BuildInsFile(context, NewWorldPath, TheatreName, RowOffset, ColumnOffset) != 0)
                std::exit(1);
        });
        // The first pass sets the rate that later ones are divided by, so 10,000 must stay first
        // in the list. If it takes 2 ms (200 ns per record) and 1,000,000 take 220 ms, the last
        // line shows x1.10; linear growth stays near x1.00.
        if (first == 0) first = ms / records;
        std::printf(
            "Step 8, %7d records (%5.1f MB): %8.1f ms, %6.1f ns per record (x%.2f of the 10,000 "
            "rate)\n",
            records, source.size() / 1e6, ms, ms * 1e6 / records, ms / records / first);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string prefix = MakePrefix();
    // These globals must be set before the benches run, and must name the folders MakePrefix asked
    // for. The world path keeps its trailing backslash because the file name is joined straight
    // onto it.
    std::strcpy(RegistryInfo.F15WorldPath, "C:\\jf15\\iraq\\");
    std::strcpy(RegistryInfo.F15Name, "iraq");
    std::strcpy(NewWorldPath, "C:\\f18\\iraq\\");
    BenchStep9(prefix, repeats, false);
    BenchStep9(prefix, repeats, true);
    BenchStep8(prefix, repeats);
    fs::remove_all(prefix);
    return 0;
}
