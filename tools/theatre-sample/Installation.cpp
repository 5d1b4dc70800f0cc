// The whole sample: the prefix with both games, and the converted theatre's
// three data files in a folder of their own.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "catalogue/CatalogueWriter.h"
#include "converter/files/LandPalette.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/framework/Theatre.h"
#include "tools/theatre-sample/Bytes.h"
#include "tools/theatre-sample/Sample.h"
#include "tools/theatre-sample/Textures.h"

namespace fs = std::filesystem;

namespace sample {

// Builds the complete sample on disk from one seed: a Wine prefix with both games, and a separate
// folder for the converted theatre's data. WriteSample prepares both folders, writes the prefix
// skeleton, then creates one Land that the JF15 and theatre-data steps share; JF18's part needs
// only the seed. Contents are built in memory and stored through Writer and WriteFile, except the
// terrain, which goes through WriteTrn. A failure travels up as false, with its reason in one
// shared error string, and ends the run.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    // An empty vector skips fwrite and still leaves an empty file, as the markers need. The flush
    // brings out errors of buffered writes while they can be reported; the deleter's result is
    // dropped.
    if (!file ||
        (!bytes.empty() &&
         std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) ||
        std::fflush(file.get()) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

constexpr const char* kMarker = ".theatre-sample";  // marks a folder this program wrote

// Deterministic filler bytes for files whose content no tool reads.
std::vector<uint8_t> Filler(uint64_t seed, const std::string& name, size_t size) {
    // The same seed and name give the same bytes on each run. The cast below keeps the hash
    // independent of whether char is signed.
    uint64_t x = seed * 0x9E3779B97F4A7C15ull;
    for (char c : name) x = (x ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        out[i] = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

// Spreads count colours evenly over 256 entries and blends linearly between neighbours, giving 768
// bytes for EncodePcx. With three stops, i = 51 gives t = 0.4, so red from 30 to 150 becomes 78.
// count must be at least 2.
std::vector<uint8_t> Ramp(const int stops[][3], int count) {
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0 * (count - 1);
        // At i = 255 t reaches count - 1, and k + 1 would pass the last stop. With three stops the
        // cap gives k = 1, f = 1: exactly the last colour.
        const int k = std::min(static_cast<int>(t), count - 2);
        const double f = t - k;
        for (int c = 0; c < 3; ++c)
            palette.push_back(static_cast<uint8_t>(
                std::lround(stops[k][c] + (stops[k + 1][c] - stops[k][c]) * f)));
    }
    return palette;
}

// A small gradient picture in a palette of its own.
std::vector<uint8_t> GradientPcx(const std::vector<uint8_t>& palette, int size) {
    // The index grows along the diagonal: for size 32 the far corner has x + y = 62, and 62 * 255
    // / 62 = 255. A size of 1 would divide by zero.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(static_cast<uint8_t>((x + y) * 255 / (2 * size - 2)));
    return EncodePcx(size, size, pixels, palette);
}

// A message-table entry: length, flags 0, the text and its NUL, padded to 4.
void MessageEntry(Bytes* out, const std::string& text) {
    // The weather text has 11 characters: 4 + 11 + 1 = 16 needs no rounding, so one zero follows.
    // A text of 20 characters needs 25 bytes, rounded up to 28, so four zeros follow.
    const size_t length = (4 + text.size() + 1 + 3) & ~size_t{3};
    out->U16(static_cast<uint16_t>(length)).U16(0).Text(text).Zeros(length - 4 - text.size());
}

// JF18's "wrapper.dll": the shape of a 32-bit DLL (MZ and PE headers, a code
// section, a resource section) whose message table holds the briefing texts;
// after "Briefing Summary Text" stand the four sides of the "ncape" theatre.
std::vector<uint8_t> WrapperDll(uint64_t seed) {
    Bytes dll;
    dll.Text("MZ").U16(0x90).U16(3).U16(0).U16(4).U16(0).U16(0xFFFF).U16(0).U16(0xB8);
    // A DOS header holds the PE header's offset at 0x3C; the value must match the padding to 0x80
    // below.
    dll.Zeros(0x3C - dll.Size()).U32(0x80);
    dll.Append(
        {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21});
    dll.Text("This program cannot be run in DOS mode.\r\r\n$");
    dll.Zeros(0x80 - dll.Size());
    // The explicit length keeps the two NULs, which a plain C string would lose; likewise for the
    // section names.
    dll.Text(std::string("PE\0\0", 4))
        .U16(0x014C)
        .U16(2)
        .U32(0x33A1B2C0)
        .U32(0)
        .U32(0)
        .U16(0xE0)
        .U16(0x210E);
    dll.U16(0x010B).U8(5).U8(0).U32(0x800).U32(0x1000).U32(0).U32(0x1000).U32(0x1000).U32(0x2000);
    dll.U32(0x10000000).U32(0x1000).U32(0x200);
    // Signature, file header and optional header take 4 + 20 + 0xE0 bytes, the last as stated in
    // the file header. The section table must follow directly, at 0x178.
    dll.Zeros(0x80 + 24 + 0xE0 - dll.Size());
    dll.Text(std::string(".text\0\0\0", 8))
        .U32(0x800)
        .U32(0x1000)
        .U32(0x800)
        .U32(0x400)
        .Zeros(12)
        .U32(0x60000020);
    dll.Text(std::string(".rsrc\0\0\0", 8))
        .U32(0x1000)
        .U32(0x2000)
        .U32(0x1000)
        .U32(0xC00)
        .Zeros(12)
        .U32(0x40000040);
    // The .text header gives offset 0x400 and size 0x800, so the code ends at 0xC00, the offset
    // given for .rsrc. These numbers must change together.
    dll.Zeros(0x400 - dll.Size());
    dll.Append(Filler(seed, "wrapper.text", 0x800));  // code bytes, CR, LF and 0x1A among them

    // The resource section: a directory head, then the message table.
    Bytes messages;
    const char* before[] = {"Mission Briefing%0\r\n", "Mission Objectives%0\r\n",
                            "Friendly Forces%0\r\n", "Enemy Forces%0\r\n", "Mission Summary%0\r\n"};
    const char* after[] = {"Weather%0\r\n", "Threat Assessment%0\r\n", "Waypoints%0\r\n",
                           "Press OK to fly the mission%0\r\n", "Mission Debriefing%0\r\n"};
    for (const char* text : before) MessageEntry(&messages, text);
    // The sides below bypass MessageEntry because it would round each of these names to an entry
    // of 12 bytes, not 16.
    MessageEntry(&messages, "Briefing Summary Text%0\r\n");
    // The four sides, in the entry sizes JF18 ships them with.
    for (const char* side : {"Norway", "Sweden", "Finland", "Russia"})
        messages.U16(16).U16(0).Text(side).Zeros(12 - std::strlen(side));
    for (const char* text : after) MessageEntry(&messages, text);
    // Must equal the number of entries in messages, as it becomes the block's last id. The heading
    // is id 6, the sides 7 to 10, the closing texts 11 to 15.
    const uint32_t entries = 5 + 1 + 4 + 5;

    Bytes rsrc;
    rsrc.U32(0).U32(0x33A1B2C0).U16(4).U16(0).U16(0).U16(1);  // directory: one type,
                                                              // RT_MESSAGETABLE
    rsrc.U32(11).U32(0x80000018);
    rsrc.Zeros(0x40 - rsrc.Size());
    // The offset counts from the start of the table: 4 bytes of block count plus 12 for the one
    // block make 16.
    rsrc.U32(1).U32(1).U32(entries).U32(16);  // one block: ids 1 .. entries, entries at 16
    rsrc.Append(messages.data);
    rsrc.Zeros(0xC00 - rsrc.Size());
    dll.Append(rsrc.data);
    return dll.data;
}

// The map bitmap JF18 shows for a theatre: the land seen from above.
std::vector<uint8_t> IraqMapBmp(const Land& land, int size) {
    // Textures that kTextureColours does not list keep the fallback index. Lookups are unchecked,
    // so texture numbers from the list and the land must stay below 1120.
    std::vector<uint8_t> colours(1120, kOtherTexturesIndex);
    for (const TextureColour& e : kTextureColours) colours[e.texture] = e.paletteIndex;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Spreads the picture over 2880 rows and columns: with size 256, y = 128 lands 1445
            // rows past the offset and y = 255 lands 2879 past it. size must be at least 2.
            const int row = RowOffset + y * 2879 / (size - 1);
            const int column = ColumnOffset + x * 2879 / (size - 1);
            const uint16_t t = land.Texture(land.ClassifyCell(row, column), row, column);
            const PaletteEntry& e = LandPalette[colours[t]];
            rgb.insert(rgb.end(), {e.red, e.green, e.blue});
        }
    }
    return EncodeBmp(size, size, rgb);
}

// JF18's own map bitmap: a northern cape between two seas.
std::vector<uint8_t> NcapeMapBmp(int size) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double u = x / static_cast<double>(size), v = y / static_cast<double>(size);
            // The shore drifts from 0.35 of the width at the top towards 0.60 at the bottom,
            // roughened by two sine waves; land lies to its right and along the lower edge.
            const double coast =
                0.35 + 0.25 * v + 0.05 * std::sin(v * 40) + 0.03 * std::sin(u * 55);
            const bool land = u > coast || v > 0.85 - 0.1 * std::sin(u * 9);
            // Stays within 0 to 80, so the largest sums, 200 + 40 and 60 + 80, fit a byte.
            const uint8_t shade = static_cast<uint8_t>(40 * std::sin(u * 23 + v * 17) + 40);
            if (!land)
                rgb.insert(rgb.end(), {20, 50, 110});
            else if (v < 0.3)
                rgb.insert(rgb.end(), {static_cast<uint8_t>(200 + shade / 2), 220, 230});
            else
                rgb.insert(rgb.end(), {static_cast<uint8_t>(60 + shade), 110,
                                       static_cast<uint8_t>(50 + shade / 2)});
        }
    }
    return EncodeBmp(size, size, rgb);
}

// Map labels: a count, then each label's name and position in world units.
std::vector<uint8_t> LabelFile(
    const std::vector<std::pair<std::string, std::pair<double, double>>>& labels) {
    Bytes out;
    out.Text("LAB1").U32(static_cast<uint32_t>(labels.size()));
    for (const auto& label : labels) {
        // Cutting at 31 leaves at least one zero in the 32-byte field. A record is 48 bytes, so
        // five labels make a file of 8 + 240 = 248 bytes.
        std::string name = label.first.substr(0, 31);
        out.Text(name).Zeros(32 - name.size()).F64(label.second.first).F64(label.second.second);
    }
    return out.data;
}

// Fences: a count, then each fence as a count of points and the points.
std::vector<uint8_t> FenceFile(const std::vector<std::vector<std::pair<double, double>>>& fences) {
    Bytes out;
    out.Text("FNC1").U32(static_cast<uint32_t>(fences.size()));
    for (const auto& fence : fences) {
        out.U32(static_cast<uint32_t>(fence.size()));
        for (const auto& point : fence) out.F64(point.first).F64(point.second);
    }
    return out.data;
}

// Puts a square around each airfield, in the new map's world units. x comes from the column and y
// from the row. A length of 10 cells gives sides of 14.
std::vector<std::vector<std::pair<double, double>>> AirfieldFences(const Land& land,
                                                                   double rowShift,
                                                                   double columnShift) {
    std::vector<std::vector<std::pair<double, double>>> fences;
    for (const Airfield& field : land.Airfields()) {
        const double half = field.length * 0.7;
        std::vector<std::pair<double, double>> fence;
        // In row and column the corners go (-,-), (+,-), (+,+), (-,+); the fifth repeats the first
        // and closes the outline.
        for (int corner = 0; corner < 5; ++corner) {
            const double dr = (corner == 1 || corner == 2) ? half : -half;
            const double dc = (corner == 2 || corner == 3) ? half : -half;
            fence.emplace_back((field.column + dc) * GridCellSize - columnShift,
                               (field.row + dr) * GridCellSize - rowShift);
        }
        fences.push_back(fence);
    }
    return fences;
}

// Carries the error string and progress callback through the steps, which then only test a bool.
// It holds a reference and a pointer, so both must outlive it.
class Writer {
public:
    Writer(const std::function<void(const std::string&)>& progress, std::string* error)
        : progress_(progress), error_(error), start_(std::chrono::steady_clock::now()) {}

    bool Dir(const fs::path& dir) {
        std::error_code ec;
        // This also returns false when the folder already exists, so success is read from ec
        // instead.
        fs::create_directories(dir, ec);
        if (ec) *error_ = dir.string() + ": " + ec.message();
        return !ec;
    }
    bool File(const fs::path& path, const std::vector<uint8_t>& bytes) {
        return WriteFile(path.string(), bytes, error_);
    }
    void Done(const std::string& what) {
        // Time runs from the Writer's construction, so each line shows the total so far. snprintf
        // cuts overlong text, and an empty callback is allowed.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        char line[200];
        std::snprintf(line, sizeof line, "%6.1f s  %s", seconds, what.c_str());
        if (progress_) progress_(line);
    }

private:
    const std::function<void(const std::string&)>& progress_;
    std::string* error_;
    std::chrono::steady_clock::time_point start_;
};

// Empties a folder that this program wrote before; refuses any other folder
// that is not empty, so that a real prefix is never overwritten.
bool PrepareFolder(const fs::path& dir, std::string* error) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) return true;
    if (!fs::is_directory(dir, ec)) {
        *error = dir.string() + " exists and is not a folder";
        return false;
    }
    if (fs::is_empty(dir, ec)) return true;
    if (!fs::exists(dir / kMarker, ec)) {
        *error = dir.string() +
                 " is not empty and was not written by theatre-sample; choose a new folder";
        return false;
    }
    // Keeps the folder itself but removes its marker, which WritePrefix writes again. remove_all
    // deletes a symbolic link, not its target.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
        fs::remove_all(entry.path(), ec);
    if (ec) *error = dir.string() + ": " + ec.message();
    return !ec;
}

}  // namespace

// Backslashes are escaped twice: four in the source make two in the file, which stand for one. The
// C: paths must name the same folders as kF15HostDir and kF18HostDir, so change them together.
std::vector<uint8_t> SystemRegText() {
    const std::string text =
        "WINE REGISTRY Version 2\n"
        ";; All keys relative to REGISTRY\\\\Machine\n"
        "\n"
        "#arch=win32\n"
        "\n"
        "[Software\\\\Jane's Combat Simulations\\\\F15] 1700000000\n"
        "#time=1da0a0a0a0a0a0a\n"
        "\"WorldPath\"=\"C:\\\\Games\\\\JF15\\\\iraq\\\\\"\n"
        "\n"
        "[Software\\\\Jane's Combat Simulations\\\\F18] 1700000000\n"
        "#time=1da0a0a0a0a0a0a\n"
        "\"mission\"=\"C:\\\\Games\\\\JF18\\\\Mission\\\\\"\n"
        "\"terrain\"=\"C:\\\\Games\\\\JF18\\\\ncape\\\\\"\n"
        "\"WorldName\"=\"ncape\"\n"
        "\"WorldPath\"=\"C:\\\\Games\\\\JF18\\\\ncape\\\\\"\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

namespace {

// Where the sample's parts go on the host.
struct Layout {
    fs::path prefix;  // the Wine prefix
    fs::path data;    // the converted theatre's data files, beside the prefix
    fs::path f15;     // JF15's "iraq" theatre
    fs::path f18;     // JF18's installation
    fs::path ncape;   // JF18's own theatre
};

// The folders, the markers, drive C: and the registry of both games.
bool WritePrefix(Writer& w, const Layout& at, std::string* error) {
    for (const fs::path& dir :
         {at.prefix / "dosdevices", at.f15 / "objects", at.ncape / "plugin" / "cockpit",
          at.ncape / "objects", at.f18 / "Mission", at.f18 / "data", at.data})
        if (!w.Dir(dir)) return false;
    // Written before the other files, so a run that stops later still leaves folders that
    // PrepareFolder agrees to empty.
    if (!w.File(at.prefix / kMarker, {}) || !w.File(at.data / kMarker, {})) return false;
    std::error_code ec;
    // create_symlink fails on an existing name, so an old link goes first. The second call sets ec
    // anew and alone decides.
    fs::remove(at.prefix / "dosdevices" / "c:", ec);
    // The relative target is resolved from dosdevices, so the link still works after the whole
    // prefix is moved.
    fs::create_symlink("../drive_c", at.prefix / "dosdevices" / "c:", ec);
    if (ec) {
        *error = (at.prefix / "dosdevices" / "c:").string() + ": " + ec.message();
        return false;
    }
    return w.File(at.prefix / "system.reg", SystemRegText());
}

// JF15's theatre: terrain, textures, roads, objects and their models.
bool WriteJf15(Writer& w, const Layout& at, const Land& land, uint64_t seed, std::string* error) {
    if (!WriteTrn(land, (at.f15 / "iraq.trn").string(), error)) return false;
    w.Done("iraq.trn");
    if (!w.File(at.f15 / "iraq.til", TilBytes())) return false;

    // Built once for both the road catalogue and the object file, so that they describe the same
    // network.
    const RoadNetwork roads = BuildRoads(land);
    std::vector<uint8_t> rdz;
    if (!catalogue::EncodeCatalogue(RoadEntries(roads), &rdz)) {
        *error = "the road catalogue could not be encoded";
        return false;
    }
    if (!w.File(at.f15 / "iraq.rdz", rdz)) return false;
    w.Done("iraq.rdz: " + std::to_string(roads.roadCount) + " roads, " +
           std::to_string(roads.bridges.size()) + " bridges");
    int records = 0;
    if (!w.File(at.f15 / "iraq.ins", InsBytes(land, roads, &records))) return false;
    w.Done("iraq.ins: " + std::to_string(records) + " objects");

    const int stone[][3] = {{30, 30, 30}, {150, 120, 90}, {240, 230, 210}};
    const std::vector<uint8_t> objectPalette = Ramp(stone, 3);
    for (const char* name : ObjectFileNames) {
        const std::string n = name;
        // The length is tested first because size() - 4 is unsigned and would wrap for shorter
        // names.
        const bool picture = n.size() > 4 && n.compare(n.size() - 4, 4, ".pcx") == 0;
        if (!w.File(at.f15 / "objects" / n,
                    picture ? GradientPcx(objectPalette, 32)
                            : Bytes().Text("3DG1").Text(n).Append(Filler(seed, n, 600)).data))
            return false;
    }
    w.Done("JF15's 49 object files");
    return true;
}

// JF18 and its own theatre "ncape", active as the converter finds it.
bool WriteJf18(Writer& w, const Layout& at, uint64_t seed) {
    const fs::path& ncape = at.ncape;
    if (!w.File(ncape / "landpal.pcx", LandPalPcx(seed))) return false;
    const int fire[][3] = {{0, 0, 0}, {160, 20, 0}, {250, 160, 20}, {255, 255, 230}};
    const int sky[][3] = {{10, 30, 90}, {90, 150, 220}, {230, 240, 255}};
    const int overcast[][3] = {{60, 60, 66}, {150, 150, 156}, {225, 225, 228}};
    const int stormy[][3] = {{15, 18, 30}, {60, 70, 90}, {130, 140, 150}};
    if (!w.File(ncape / "firepal.pcx", GradientPcx(Ramp(fire, 4), 64)) ||
        !w.File(ncape / "skypal.pcx", GradientPcx(Ramp(sky, 3), 64)) ||
        !w.File(ncape / "overcast.pcx", GradientPcx(Ramp(overcast, 3), 64)) ||
        !w.File(ncape / "stormy.pcx", GradientPcx(Ramp(stormy, 3), 64)) ||
        !w.File(ncape / "ncape.fam",
                Bytes().Text("FAM1").U32(64).Append(Filler(seed, "ncape.fam", 2048)).data))
        return false;
    for (const char* name : {"ncape.plg", "radar.dat", "readme.txt", "notes"})
        if (!w.File(ncape / "plugin" / name, Filler(seed, name, 300))) return false;
    if (!w.File(ncape / "plugin" / "cockpit" / "hud.dat", Filler(seed, "hud.dat", 200)))
        return false;
    // JF18's own models; "ruin.pcx" shares its name with one of JF15's.
    for (const char* name : {"f18hornb.3dg", "tree1b.3dg", "ruin.pcx"})
        if (!w.File(ncape / "objects" / name,
                    Bytes().Text("JF18").Append(Filler(seed, name, 400)).data))
            return false;
    for (const char* name : {"ncape01.mis", "ncape02.mis", "training.mis"})
        if (!w.File(at.f18 / "Mission" / name,
                    Bytes().Text("MIS1").Append(Filler(seed, name, 500)).data))
            return false;

    const std::vector<std::pair<std::string, std::pair<double, double>>> ncapeLabels = {
        {"Bodo", {210000, 380000}},
        {"Tromso", {420000, 150000}},
        {"Murmansk", {690000, 120000}},
        {"Kiruna", {430000, 420000}},
        {"Rovaniemi", {610000, 530000}}};
    const std::vector<uint8_t> ncapeLab = LabelFile(ncapeLabels);
    const std::vector<uint8_t> ncapeFence =
        FenceFile({{{100000, 100000}, {700000, 100000}, {700000, 700000}}});
    const std::vector<uint8_t> ncapeMap = NcapeMapBmp(128);
    // The contents are built once above, so both folders receive identical copies of the three
    // files.
    for (const fs::path& dir : {ncape, at.f18 / "data"})
        if (!w.File(dir / "fence.dat", ncapeFence) || !w.File(dir / "ncapelab.dat", ncapeLab) ||
            !w.File(dir / "sdefmape.bmp", ncapeMap))
            return false;
    if (!w.File(at.f18 / "wrapper.dll", WrapperDll(seed))) return false;
    w.Done("JF18 with its theatre \"ncape\"");
    return true;
}

// The converted theatre's data files, in the new map's world units.
bool WriteTheatreData(Writer& w, const Layout& at, const Land& land) {
    // Grid positions count from the land's own origin; taking off these shifts puts the new map's
    // corner at 0, 0.
    const double rowShift = RowOffset * GridCellSize, columnShift = ColumnOffset * GridCellSize;
    std::vector<std::pair<std::string, std::pair<double, double>>> labels;
    for (const Town& town : land.Towns()) {
        const double x = town.column * GridCellSize - columnShift,
                     y = town.row * GridCellSize - rowShift;
        // Towns outside the new map get no label; positions exactly on 0 or 801000 are kept.
        if (x >= 0 && y >= 0 && x <= 801000 && y <= 801000) labels.push_back({town.name, {x, y}});
    }
    if (!w.File(at.data / "fence.dat", FenceFile(AirfieldFences(land, rowShift, columnShift))) ||
        !w.File(at.data / "ncapelab.dat", LabelFile(labels)) ||
        !w.File(at.data / "sdefmape.bmp", IraqMapBmp(land, 256)))
        return false;
    w.Done("the converted theatre's data files");
    return true;
}

}  // namespace

bool WriteSample(const SampleOptions& options,
                 const std::function<void(const std::string&)>& progress, std::string* error) {
    Layout at;
    at.prefix = options.prefix;
    at.data = options.dataDir;
    at.f15 = at.prefix / kF15HostDir / "iraq";
    at.f18 = at.prefix / kF18HostDir;
    at.ncape = at.f18 / "ncape";
    if (!PrepareFolder(at.prefix, error) || !PrepareFolder(at.data, error)) return false;
    Writer w(progress, error);
    if (!WritePrefix(w, at, error)) return false;

    // Created after the folders and registry are written, so a path problem ends the run before
    // this work.
    const Land land(options.seed);
    w.Done("the land");
    // The steps run left to right and stop at the first failure. WriteJf18 needs no error
    // parameter, as w holds the same string.
    return WriteJf15(w, at, land, options.seed, error) && WriteJf18(w, at, options.seed) &&
           WriteTheatreData(w, at, land);
}

}  // namespace sample
