/*
 * Builds a pair of game installations in a scratch folder, runs the converter's steps over them
 * and describes folder trees so that two states can be compared. The generated contents come from
 * fixed seeds, so building the installation again gives the same bytes. WriteInstallation comes
 * first, then RunConverter with the full step list or the one from WithFullDisk; snapshots taken
 * before and after go to Differences. WithFullDisk keeps the wrapped step and its limit in two
 * globals, so only one such list can be in use at a time.
 */
#include "tests/reliability/installation.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "catalogue/CatalogueWriter.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/framework/Theatre.h"
#include "converter/install/RegistryInfo.h"
#include "tests/support/recording_dialog.h"

namespace fs = std::filesystem;

namespace reliability {
namespace {

// 5400 x 5400 cells of 8 bytes make 233,280,000 bytes after the 4-byte count; one tile row of
// 129,600 bytes is as much as three rows of cells.
constexpr int64_t kTrnBytes = 4 + 1800LL * 129600;  // a full 5400-cell grid
constexpr int64_t kTileRowBytes = 129600;

Bytes Pattern(std::size_t size, uint32_t seed) {
    std::minstd_rand random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

void PutU32(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes the low byte first whatever the host's order, with the double taken as its 64 bits. The
// caller makes sure that 8 bytes fit from the given offset on.
void PutF64(Bytes& b, std::size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// One JF15 tile row of cells with heights and textures from `seed`.
Bytes TileRow(uint32_t seed) {
    std::minstd_rand random(seed);
    Bytes row(kTileRowBytes);
    for (std::size_t cell = 0; cell < row.size() / 8; ++cell) {
        // Braced elements are evaluated left to right, so the draws keep their order; the third
        // field stays within 0 to 1119.
        const uint16_t fields[4] = {static_cast<uint16_t>(random()),
                                    static_cast<uint16_t>(random()),
                                    static_cast<uint16_t>(random() % 1120), 0};
        for (int f = 0; f < 4; ++f) {
            row[8 * cell + 2 * f] = static_cast<uint8_t>(fields[f]);
            row[8 * cell + 2 * f + 1] = static_cast<uint8_t>(fields[f] >> 8);
        }
    }
    return row;
}

// Objects inside the new map and out of it, of thinned types and not, in
// 82- and 110-byte records, with the end marker.
Bytes Instances() {
    Bytes file;
    const double columnShift = ColumnOffset * GridCellSize;
    const double rowShift = RowOffset * GridCellSize;
    std::minstd_rand random(8);
    const uint32_t types[] = {5, 22, 102, 317, 9, 57};
    for (int i = 0; i < 400; ++i) {
        // Every seventh record is long. Seven and the six types share no factor, so each type
        // comes in both lengths over the 400 records.
        const bool longRecord = i % 7 == 3;
        const uint32_t size = longRecord ? 110 : 82;
        Bytes entry = Pattern(4 + size, 100 + i);
        PutU32(entry, 0, size);
        const double column = static_cast<double>(random() % 900000) - 40000;
        const double row = static_cast<double>(random() % 900000) - 40000;
        PutF64(entry, 4 + 20, column + columnShift);
        PutF64(entry, 4 + 36, row + rowShift);
        PutU32(entry, 4 + 54, types[i % 6]);
        // Four doubles at offsets 70, 78, 86 and 94 need at least 102 bytes, so only the long
        // record has room for them.
        if (longRecord)
            for (int p = 0; p < 4; ++p)
                PutF64(entry, 4 + 70 + 8 * p, 1000.0 * p + (p % 2 ? rowShift : columnShift));
        file.insert(file.end(), entry.begin(), entry.end());
    }
    file.insert(file.end(), 4, 0);
    return file;
}

// The last read may be short, and gcount leaves out what the block still holds from before.
// std::hash promises equal results only within one run of the program, so the value is for
// comparing, not for storing.
std::size_t Hash(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t h = 0;
    std::string block(1 << 20, '\0');
    while (in) {
        in.read(&block[0], static_cast<std::streamsize>(block.size()));
        const std::string_view got(block.data(), static_cast<std::size_t>(in.gcount()));
        h = h * 1099511628211ull ^ std::hash<std::string_view>{}(got);
    }
    return h;
}

// A step's run member is a plain function pointer and cannot carry data, so the wrapped step and
// its limit wait here for LimitedStep.
int32_t (*g_limitedStep)(const StepContext&) = nullptr;
rlim_t g_limitBytes = 0;

int32_t LimitedStep(const StepContext& context) {
    testsupport::WriteLimit full(g_limitBytes);
    return g_limitedStep(context);
}

}  // namespace

// JF15's road catalogue: 64 x 64 tiles, each cell telling its tile and place.
const Bytes& RoadCatalogue() {
    static Bytes file;
    if (file.empty()) {
        std::vector<Bytes> tiles(4096, Bytes(14792));
        for (int entry = 0; entry < 4096; ++entry)
            for (int cell = 0; cell < 86 * 86; ++cell) {
                // Row 2 of tile 2 gives 2 * 31 + 2 = 64, stored as 40 00. The mask matters for
                // high tiles: 4095 * 31 + 85 is 127,030, past 16 bits.
                const int value = (entry * 31 + cell / 86) & 0xffff;
                tiles[entry][2 * cell] = static_cast<uint8_t>(value);
                tiles[entry][2 * cell + 1] = static_cast<uint8_t>(value >> 8);
            }
        if (!catalogue::EncodeCatalogue(tiles, &file)) throw std::runtime_error("catalogue");
    }
    return file;
}

void WriteInstallation(testsupport::Scratch& s) {
    const std::string f15 = kF15Theatre;
    const std::string ncape = kNcape;
    s.MakeDirs(f15 + "objects");
    s.MakeDirs(ncape + "objects");
    s.MakeDirs(ncape + "plugin\\sub");
    s.MakeDirs(std::string(kF18Dir) + "data");

    s.Resize(f15 + "iraq.trn", kTrnBytes);
    s.Patch(f15 + "iraq.trn", 0, {0x18, 0x15, 0, 0});  // N = 5400
    // The tile rows of the new map's first, a middle and its last rows.
    for (int64_t tileRow : {143, 144, 600, 1102, 1103})
        s.Patch(f15 + "iraq.trn", 4 + tileRow * kTileRowBytes,
                TileRow(static_cast<uint32_t>(tileRow)));
    s.Write(f15 + "iraq.til", Pattern(5600, 1));
    s.Write(f15 + "iraq.ins", Instances());
    s.Write(f15 + "iraq.rdz", RoadCatalogue());
    uint32_t seed = 10;
    for (const char* name : ObjectFileNames)
        s.Write(f15 + "objects\\" + name, Pattern(300, seed++));

    s.Write(ncape + "landpal.pcx", Pattern(12311, 2));
    for (const char* name : {"firepal.pcx", "overcast.pcx", "skypal.pcx", "stormy.pcx"})
        s.Write(ncape + name, Pattern(900, seed++));
    s.Write(ncape + "ncape.fam", Pattern(2000, 3));
    for (const char* name : {"a.dll", "b.txt", "noext"})
        s.Write(ncape + "plugin\\" + name, Pattern(100, seed++));
    s.Write(ncape + "plugin\\sub\\inner.dll", Pattern(50, 4));
    s.Write(ncape + "objects\\kbuild1b.3dg", Pattern(70, 5));  // JF18's own, replaced
    s.Write(ncape + "objects\\jf18only.3dg", Pattern(70, 6));

    s.SetValue(kF18Key, "WorldPath", s.Win(ncape));
    s.SetValue(kF15Key, "WorldPath", s.Win(f15));
}

// The state is reset before the run, in case an earlier one threw and skipped its second reset,
// and again after it, so that nothing carries over.
RunResult RunConverter(const std::vector<DriverStep>& steps) {
    ResetConverterState();
    testsupport::RecordingDialog dialog;
    RunResult result;
    result.status = RunDriver(dialog, steps.data(), steps.size());
    result.lines = dialog.Lines();
    result.messages = dialog.Messages();
    ResetConverterState();
    return result;
}

RunResult RunConverter() {
    return RunConverter(
        std::vector<DriverStep>(kConverterSteps, kConverterSteps + kConverterStepCount));
}

// The number counts steps from 1 and must lie between 1 and kConverterStepCount. A second call
// overwrites the globals, so a list from an earlier call would then run the newer step.
std::vector<DriverStep> WithFullDisk(int number, rlim_t bytes) {
    std::vector<DriverStep> steps(kConverterSteps, kConverterSteps + kConverterStepCount);
    g_limitedStep = steps[number - 1].run;
    g_limitBytes = bytes;
    steps[number - 1].run = LimitedStep;
    return steps;
}

Snapshot TakeSnapshot(const testsupport::Scratch& s) {
    Snapshot snapshot;
    const std::string root = s.Local("");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = entry.path().string().substr(root.size());
        for (char& ch : relative)
            if (ch == '/') ch = '\\';
        struct stat st;
        ::stat(entry.path().c_str(), &st);
        // Read-only means no write bit for anyone: 0444 counts, 0644 does not.
        const bool readOnly = (st.st_mode & 0222) == 0;
        std::ostringstream text;
        if (entry.is_directory()) {
            snapshot[relative + "\\"] = readOnly ? "folder, read-only" : "folder";
            continue;
        }
        text << st.st_size << " bytes, hash " << std::hex << Hash(entry.path().string())
             << (readOnly ? ", read-only" : "");
        snapshot[relative] = text.str();
    }
    return snapshot;
}

// An empty result means equal snapshots. The second loop looks only for new names, because the
// first has already reported changed and vanished ones.
std::string Differences(const Snapshot& a, const Snapshot& b) {
    std::string out;
    for (const auto& [path, what] : a) {
        auto it = b.find(path);
        if (it == b.end())
            out += "  only before: " + path + "\n";
        else if (it->second != what)
            out += "  " + path + ": " + what + " -> " + it->second + "\n";
    }
    for (const auto& [path, what] : b)
        if (a.find(path) == a.end()) out += "  only after: " + path + " (" + what + ")\n";
    return out;
}

// The length counts the root, the given path and the closing backslash. The given path should end
// in a backslash, or the first run of d joins its last name.
std::string DirectoryOfLength(testsupport::Scratch& s, const std::string& relative,
                              std::size_t length) {
    std::string path = relative;
    const std::size_t used = s.Root().size() + path.size();
    if (length < used + 2) throw std::runtime_error("no room for a folder of that length");
    std::size_t remaining = length - used;
    // Taking 100 while more than 101 remain leaves 2 to 101, enough for a letter and a backslash.
    // With 250 to fill, that is 100, 100, then 49 letters and a backslash.
    while (remaining > 101) {
        path += std::string(99, 'd') + "\\";
        remaining -= 100;
    }
    path += std::string(remaining - 1, 'd') + "\\";
    s.MakeDirs(path);
    return path;
}

}  // namespace reliability
