/*
 * Draws the pictures of a theatre from its files. Each public picture function reads its files
 * whole or row by row, checks their sizes before using offsets into them, paints a map and passes
 * it to Titled for the caption. ReadRaster turns the block order of the raster files into plain
 * rows, which the colour, mark, height, road and object pictures index by row and then column.
 * Large maps are reduced by a whole factor from Factor, and overlays must use the same factor to
 * land in the right place. On failure a function returns false with a message and leaves the
 * output picture untouched.
 */
#include "tools/theatre-preview/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "converter/files/LandPalette.h"
#include "converter/framework/Theatre.h"
#include "converter/terrain/SmpMark.h"
#include "platform/files.h"

namespace preview {
namespace {

// Raster files are stored in square blocks of this side. At two bytes a value, one block takes 86
// x 86 x 2 = 14,792 bytes.
constexpr int kBlockSide = 86;
constexpr int kMapCells = 2880;
constexpr int kTrnTilesPerRow = 1800;
// A tile covers 3 x 3 cells of 8 bytes, hence 72 bytes, and a row of 1800 tiles takes 129,600. The
// type is 64-bit so that file offsets built from it are too.
constexpr int64_t kTrnTileRowBytes = kTrnTilesPerRow * 72;
constexpr int kTextureCount = 1120;
// Byte offset in the .til file of a table with one colour index for each of the kTextureCount
// textures. The file must reach at least byte 5600.
constexpr int64_t kTilColoursAt = 4480;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The returned handle closes the file on every way out of the caller. It is null on failure, and
// then fclose is not called.
File Open(const std::string& path, std::string* error) {
    File file(platform::OpenStream(path.c_str(), "rb"), std::fclose);
    if (!file) *error = path + ": cannot be opened: " + platform::LastErrorText();
    return file;
}

bool Size(FILE* file, const std::string& path, int64_t* size, std::string* error) {
    if (platform::StreamSize(file, size)) return true;
    *error = path + ": its size cannot be read";
    return false;
}

// Reads exactly as many bytes as the vector already holds, so the caller must size it first. A
// shorter read counts as a failure.
bool ReadAll(FILE* file, const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    if (std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size()) return true;
    *error = path + ": cannot be read";
    return false;
}

std::string Thousands(int64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: 1234567 gets one with 6 left and one with 3 left, giving 1,234,567. Expects n not
        // to be negative.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The map scaled down by a whole factor so that it fits the picture size.
int Factor(int data, int maxSize) { return std::max(1, (data + maxSize - 1) / maxSize); }

// A picture of side data / factor, each pixel the mean of its box of values.
template <typename ColourOf>
Image Downscaled(int data, int factor, ColourOf colourOf) {
    // Values beyond the last full box are dropped. For 2914 values and a limit of 1024 the factor
    // is 3 and the side 971, which covers 2913 values and leaves out the last row and column.
    const int side = data / factor;
    Image image(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    // colourOf takes the row first and the column second, while Set takes x first.
                    const Rgb c = colourOf(y * factor + j, x * factor + i);
                    r += c.r, g += c.g, b += c.b;
                }
            const int n = factor * factor;
            image.Set(x, y,
                      {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                       static_cast<uint8_t>(b / n)});
        }
    }
    return image;
}

std::string Path(const TheatreFiles& t, const char* extension) {
    return t.theatreDir + t.name + extension;
}

// Repeats the division of Downscaled so that the caption states the real side: 2914 at factor 3
// gives ", shown 1:3 (971 pixels)".
std::string ScaleNote(int data, int factor) {
    if (factor == 1) return "";
    return ", shown 1:" + std::to_string(factor) + " (" + std::to_string(data / factor) +
           " pixels)";
}

bool ColourValues(const TheatreFiles& t, const RasterFormat& format, std::vector<uint16_t>* values,
                  std::string* error) {
    return ReadRaster(Path(t, format.extension), format, values, error);
}

}  // namespace

bool ReadRaster(const std::string& path, const RasterFormat& format, std::vector<uint16_t>* values,
                std::string* error) {
    File file = Open(path, error);
    if (!file) return false;
    // The blocks cover more than the data: 9 blocks make a side of 774 for 728 values. The surplus
    // at the right and bottom is part of the file size but is not returned.
    const int side = format.blocks * kBlockSide;
    const int64_t expected = static_cast<int64_t>(side) * side * 2;
    int64_t size = 0;
    if (!Size(file.get(), path, &size, error)) return false;
    // The exact size is what keeps the byte offsets below inside the buffer, given that
    // format.data is no larger than side.
    if (size != expected) {
        *error = path + ": " + Thousands(size) + " bytes, but a " + (format.extension + 1) +
                 " file is " + Thousands(expected) + " bytes (" + std::to_string(format.blocks) +
                 " x " + std::to_string(format.blocks) + " blocks of 86 x 86 values); not drawn";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(expected));
    if (!ReadAll(file.get(), path, &bytes, error)) return false;
    const int d = format.data;
    values->assign(static_cast<size_t>(d) * d, 0);
    for (int i = 0; i < d; ++i) {
        for (int j = 0; j < d; ++j) {
            // Blocks follow each other row by row, and so do the values inside a block, low byte
            // first. For .c4u, row 100 and column 90 lie in block 1 x 9 + 1 = 10, at row 14 and
            // column 4 of it, so the value starts at byte 10 x 14,792 + (14 x 86 + 4) x 2 =
            // 150,336.
            const size_t at =
                (static_cast<size_t>(i / kBlockSide) * format.blocks + j / kBlockSide) *
                    (kBlockSide * kBlockSide * 2) +
                ((i % kBlockSide) * kBlockSide + j % kBlockSide) * 2;
            (*values)[static_cast<size_t>(i) * d + j] =
                static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        }
    }
    return true;
}

bool ColourPicture(const TheatreFiles& t, const RasterFormat& format, Picture* out,
                   std::string* error) {
    std::vector<uint16_t> values;
    if (!ColourValues(t, format, &values, error)) return false;
    const int d = format.data, factor = Factor(d, t.maxSize);
    const Image map = Downscaled(
        d, factor, [&](int i, int j) { return From565(values[static_cast<size_t>(i) * d + j]); });
    out->file = t.name + "-" + (format.extension + 1) + ".png";
    out->image = Titled(
        map, {t.name + format.extension + ": colour raster, " + std::to_string(d) + " x " +
              std::to_string(d) + " samples of the 2880 x 2880 cells" + ScaleNote(d, factor)});
    return true;
}

// Cuts a window out of the .c1u raster and enlarges it instead of reducing the whole, so maxSize
// plays no part here.
bool MarkPicture(const TheatreFiles& t, Picture* out, std::string* error) {
    std::vector<uint16_t> values;
    if (!ColourValues(t, kC1u, &values, error)) return false;
    const int d = kC1u.data;
    // The mark's rectangle in samples of the finest raster, with room around it.
    auto sample = [&](int cell) { return (cell * (d - 1) + kMapCells - 2) / (kMapCells - 1); };
    // sample maps cells 0 to 2879 onto samples 0 to 2913 and rounds up: cell 0 gives 0, cell 1
    // gives 2 and cell 2879 gives 2913.
    const int top = sample(SmpMark.top), left = sample(SmpMark.left);
    // These come from the first cell after the mark, so they are ends that lie past it, and the
    // sizes below need no extra 1.
    const int bottom = sample(SmpMark.top + SmpMark.rows),
              right = sample(SmpMark.left + SmpMark.columns);
    constexpr int kZoom = 8, kMargin = 24;
    // Near an edge of the raster the margin is cut short rather than read from outside. The title
    // uses the same y0, x0, h and w, so its ranges stay true for a clipped window.
    const int y0 = std::max(0, top - kMargin), x0 = std::max(0, left - kMargin);
    const int h = std::min(d, bottom + kMargin) - y0, w = std::min(d, right + kMargin) - x0;
    Image map(w * kZoom, h * kZoom);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.FillRect(x * kZoom, y * kZoom, kZoom, kZoom,
                         From565(values[static_cast<size_t>(y0 + y) * d + x0 + x]));
    out->file = t.name + "-mark.png";
    out->image = Titled(
        map, {t.name + ".c1u, enlarged " + std::to_string(kZoom) + " times:",
              "samples " + std::to_string(y0) + "-" + std::to_string(y0 + h - 1) + " down, " +
                  std::to_string(x0) + "-" + std::to_string(x0 + w - 1) + " across,",
              "around the mark of cell rows " + std::to_string(SmpMark.top) + "-" +
                  std::to_string(SmpMark.top + SmpMark.rows - 1) + ", columns " +
                  std::to_string(SmpMark.left) + "-" +
                  std::to_string(SmpMark.left + SmpMark.columns - 1)});
    return true;
}

bool HeightPicture(const TheatreFiles& t, Picture* out, std::string* error) {
    std::vector<uint16_t> h;
    if (!ReadRaster(Path(t, kH4u.extension), kH4u, &h, error)) return false;
    const int d = kH4u.data;
    // Rows and columns outside are clamped to the edge, so the slope at a border sample is taken
    // from the sample itself and its one neighbour.
    auto at = [&](int i, int j) {
        return static_cast<double>(
            h[static_cast<size_t>(std::clamp(i, 0, d - 1)) * d + std::clamp(j, 0, d - 1)]);
    };
    uint16_t highest = *std::max_element(h.begin(), h.end());
    // Tints by height, lit from the north-west.
    struct Stop {
        double height;
        double r, g, b;
    };
    // The heights must rise from stop to stop, because tint searches them in order and divides by
    // their differences.
    constexpr Stop kTints[] = {{0, 70, 120, 62},     {300, 120, 150, 80},   {800, 200, 180, 120},
                               {1600, 150, 110, 75}, {2600, 165, 160, 155}, {3600, 250, 250, 250}};
    auto tint = [&](double v, double* r, double* g, double* b) {
        const int n = sizeof kTints / sizeof kTints[0];
        // k stops at the last but one stop, so that k + 1 stays valid, and greater heights are
        // clamped to the last colour. A height of 550 lies halfway between 300 and 800 and gives
        // red 160, green 165 and blue 100.
        int k = 0;
        while (k < n - 2 && v > kTints[k + 1].height) ++k;
        const double f = std::clamp(
            (v - kTints[k].height) / (kTints[k + 1].height - kTints[k].height), 0.0, 1.0);
        *r = kTints[k].r + (kTints[k + 1].r - kTints[k].r) * f;
        *g = kTints[k].g + (kTints[k + 1].g - kTints[k].g) * f;
        *b = kTints[k].b + (kTints[k + 1].b - kTints[k].b) * f;
    };
    // x grows to the east and y to the south, so the two negative parts put the light in the
    // north-west, and lz raises it above the ground.
    const double lx = -0.6, ly = -0.6, lz = 0.53;  // the light, normalised
    // Scales the height difference across two samples into a slope. A larger value makes the
    // relief harsher.
    const double exaggeration = 1.0 / 45.0;
    const int factor = Factor(d, t.maxSize);
    // The shading is computed for every sample in the reduced area and the finished colours are
    // averaged, so the slopes do not depend on the size of the picture.
    const Image map = Downscaled(d, factor, [&](int i, int j) {
        const double v = at(i, j);
        // Returned before any shading, so these samples have one even colour.
        if (v == 0) return Rgb{40, 70, 130};  // sea level
        const double dx = (at(i, j + 1) - at(i, j - 1)) * exaggeration;
        const double dy = (at(i + 1, j) - at(i - 1, j)) * exaggeration;
        const double len = std::sqrt(dx * dx + dy * dy + 1);
        // This is the cosine between the light and the surface normal (-dx, -dy, 1). Ground that
        // rises to the east or south faces the light and is brighter; ground turned away is cut
        // off at 0.
        const double light = std::max(0.0, (-dx * lx - dy * ly + lz) / len);
        // Flat ground gets about 0.83, and ground in full shadow keeps 0.35 of its tint. Facing
        // the light the factor reaches about 1.25, which is why the channels are clamped to 255
        // below.
        const double shade = 0.35 + 0.9 * light;
        double r, g, b;
        tint(v, &r, &g, &b);
        auto c = [&](double x) { return static_cast<uint8_t>(std::clamp(x * shade, 0.0, 255.0)); };
        return Rgb{c(r), c(g), c(b)};
    });
    out->file = t.name + "-h4u.png";
    out->image =
        Titled(map, {t.name + ".h4u: heights, " + std::to_string(d) + " x " + std::to_string(d) +
                     ", shaded, highest " + std::to_string(highest) + ScaleNote(d, factor)});
    return true;
}

// One index serves both rasters, which works because kRdu and kC1u have the same number of values
// per side. Change them together.
bool RoadsPicture(const TheatreFiles& t, Picture* out, std::string* error) {
    std::vector<uint16_t> colours, roads;
    if (!ReadRaster(Path(t, kRdu.extension), kRdu, &roads, error)) return false;
    if (!ColourValues(t, kC1u, &colours, error)) return false;
    const int d = kC1u.data, factor = Factor(d, t.maxSize);
    // The ground is dimmed to three quarters so that the road colours stand out against it.
    Image map = Downscaled(d, factor, [&](int i, int j) {
        const Rgb c = From565(colours[static_cast<size_t>(i) * d + j]);
        return Rgb{static_cast<uint8_t>(c.r * 3 / 4), static_cast<uint8_t>(c.g * 3 / 4),
                   static_cast<uint8_t>(c.b * 3 / 4)};
    });
    // A pixel shows the highest road value of its box, so that thin roads stay visible.
    size_t cells = 0;
    // Goes over the same boxes as Downscaled, so that each road pixel falls on the ground it
    // belongs to.
    for (int y = 0; y < map.Height(); ++y) {
        for (int x = 0; x < map.Width(); ++x) {
            uint16_t v = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i)
                    v = std::max(v,
                                 roads[static_cast<size_t>(y * factor + j) * d + x * factor + i]);
            // A box without roads keeps the ground colour.
            if (v == 0) continue;
            map.Set(x, y,
                    v == 1   ? Rgb{255, 255, 255}
                    : v == 2 ? Rgb{255, 214, 0}
                             : Rgb{255, 40, 200});
        }
    }
    // Counts in the full raster, so the number in the title does not change with the scale and
    // includes values dropped at the edge of the reduced map.
    for (uint16_t v : roads) cells += v != 0;
    out->file = t.name + "-roads.png";
    out->image =
        Titled(map, {t.name + ".rdu over " + t.name +
                         ".c1u: " + Thousands(static_cast<int64_t>(cells)) + " road cells of " +
                         std::to_string(d) + " x " + std::to_string(d) + ScaleNote(d, factor),
                     "road value 1 white, 2 yellow, 3 and more pink"});
    return true;
}

// The .ins file is walked as a chain of records, each a 4-byte length, low byte first, followed by
// that many bytes. A length of 0 or the end of the data stops the walk.
bool ObjectsPicture(const TheatreFiles& t, Picture* out, std::string* error) {
    std::vector<uint16_t> colours;
    if (!ColourValues(t, kC2u, &colours, error)) return false;
    const std::string path = Path(t, ".ins");
    File file = Open(path, error);
    if (!file) return false;
    int64_t size = 0;
    if (!Size(file.get(), path, &size, error)) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!ReadAll(file.get(), path, &bytes, error)) return false;

    const int d = kC2u.data, factor = Factor(d, t.maxSize);
    Image map = Downscaled(d, factor, [&](int i, int j) {
        const Rgb c = From565(colours[static_cast<size_t>(i) * d + j]);
        // Maps the ground to greys from 40 to 167, which leaves the bright colours to the objects.
        const uint8_t grey = static_cast<uint8_t>((c.r + c.g + c.b) / 3 / 2 + 40);
        return Rgb{grey, grey, grey};
    });
    // World units to picture pixels: the raster spans cells 0 .. 2879.
    const double scale = (d - 1) / static_cast<double>(kMapCells - 1) / factor / GridCellSize;
    // The numbers lie at odd places in the buffer, so they are copied out; reading through a
    // double pointer would need alignment. The caller must make sure that 8 bytes follow.
    auto f64 = [&](size_t at) {
        double v;
        std::memcpy(&v, &bytes[at], sizeof v);
        return v;
    };
    int points = 0, lines = 0;
    // Dots are gathered here and drawn after the walk, so that no line covers them.
    std::vector<std::pair<double, double>> dots;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const uint32_t s = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                           static_cast<uint32_t>(bytes[at + 3]) << 24;
        if (s == 0) break;
        // The length test proves the whole record is in the buffer before its fields are read. The
        // highest field used ends at byte 102 of a 110-byte record and at byte 44 of an 82-byte
        // one. One bad record rejects the picture, even when earlier ones were already drawn.
        if ((s != 82 && s != 90 && s != 98 && s != 110 && s != 114) || at + 4 + s > bytes.size()) {
            *error = path + ": a record of " + std::to_string(s) + " bytes at byte " +
                     std::to_string(at) + " is not an object record; not drawn";
            return false;
        }
        // Field offsets count from here, after the length.
        const size_t r = at + 4;
        if (s == 110) {
            // The three points have their x at 20, 70 and 86 and their y at 36, 78 and 94. Two
            // lines join them in that order.
            const double x[3] = {f64(r + 20) * scale, f64(r + 70) * scale, f64(r + 86) * scale};
            const double y[3] = {f64(r + 36) * scale, f64(r + 78) * scale, f64(r + 94) * scale};
            map.Line(x[0], y[0], x[1], y[1], {255, 220, 0});
            map.Line(x[1], y[1], x[2], y[2], {255, 220, 0});
            ++lines;
        } else if (s == 82) {
            dots.emplace_back(f64(r + 20) * scale, f64(r + 36) * scale);
            ++points;
        }
        // The length does not include its own 4 bytes. Records of 90, 98 and 114 bytes are stepped
        // over without being drawn or counted.
        at += 4 + s;
    }
    for (const auto& dot : dots)
        map.FillRect(static_cast<int>(dot.first), static_cast<int>(dot.second), 2, 2,
                     {230, 30, 30});
    out->file = t.name + "-objects.png";
    out->image = Titled(
        map, {t.name + ".ins over " + t.name + ".c2u: " + Thousands(points) + " objects (red), " +
              Thousands(lines) + " three-point objects (yellow)" + ScaleNote(d, factor)});
    return true;
}

// Combines two files: the .trn grid gives the texture of a cell, and the .til table gives the
// colour index of that texture. Their names are appended directly to f15Dir, which must therefore
// end in a separator.
bool GridPicture(const TheatreFiles& t, Picture* out, std::string* error) {
    const std::string tilPath = t.f15Dir + t.name + ".til";
    File til = Open(tilPath, error);
    if (!til) return false;
    int64_t tilSize = 0;
    if (!Size(til.get(), tilPath, &tilSize, error)) return false;
    if (tilSize < kTilColoursAt + kTextureCount) {
        *error = tilPath + ": " + Thousands(tilSize) + " bytes, too short for its colour table (" +
                 Thousands(kTilColoursAt + kTextureCount) + " bytes); not drawn";
        return false;
    }
    std::vector<uint8_t> tilBytes(static_cast<size_t>(tilSize));
    if (!ReadAll(til.get(), tilPath, &tilBytes, error)) return false;

    const std::string path = t.f15Dir + t.name + ".trn";
    File trn = Open(path, error);
    if (!trn) return false;
    int64_t size = 0;
    if (!Size(trn.get(), path, &size, error)) return false;
    uint8_t head[4] = {0, 0, 0, 0};
    // In a file under 4 bytes nothing is read and head stays zero, so the message below reports a
    // side of 0.
    const bool headRead = size >= 4 && std::fread(head, 1, 4, trn.get()) == 4;
    const int32_t n = static_cast<int32_t>(head[0] | head[1] << 8 | head[2] << 16 |
                                           static_cast<uint32_t>(head[3]) << 24);
    // The number of tile rows is rounded up, and each has the full 1800 tiles whatever n is. A
    // side of 2880 needs 960 of them, or 124,416,004 bytes with the header. The sum is done in 64
    // bits because n has not been checked yet.
    const int64_t needed = 4 + (static_cast<int64_t>(n) + 2) / 3 * kTrnTileRowBytes;
    // A row of 1800 tiles holds 5400 cells, so a greater side would run past the row buffer.
    if (!headRead || n < kMapCells || n > 3 * kTrnTilesPerRow || size < needed) {
        *error = path + ": " + Thousands(size) + " bytes with a side of " + std::to_string(n) +
                 " cells; a terrain grid of 2880 to 5400 cells a side is 4 bytes and then 129,600 "
                 "bytes per three "
                 "rows; not drawn";
        return false;
    }
    const int factor = Factor(n, t.maxSize);
    const int side = n / factor;
    // Each pixel takes the top-left cell of its box instead of a mean, so one tile row in memory
    // is enough.
    Image map(side, side);
    std::vector<uint8_t> tileRow(static_cast<size_t>(kTrnTileRowBytes));
    int lastTileRow = -1;
    int badTextures = 0;
    for (int y = 0; y < side; ++y) {
        const int row = y * factor;
        // One tile row serves three rows of cells. At factor 1 it is read once for three picture
        // rows; from factor 3 on, every picture row needs a new one. The start value of -1 forces
        // the first read.
        if (row / 3 != lastTileRow) {
            std::fseek(trn.get(), static_cast<long>(4 + row / 3 * kTrnTileRowBytes), SEEK_SET);
            if (!ReadAll(trn.get(), path, &tileRow, error)) return false;
            lastTileRow = row / 3;
        }
        for (int x = 0; x < side; ++x) {
            const int column = x * factor;
            // Picks the tile, then the row in it, then the cell. Row 4, column 7 is tile 2, row 1,
            // cell 1, so 144 + 24 + 8 = byte 176 of the tile row. The texture number is in bytes 4
            // and 5 of the cell.
            const uint8_t* cell = &tileRow[(column / 3) * 72 + (row % 3) * 24 + (column % 3) * 8];
            const int texture = cell[4] | cell[5] << 8;
            // Greater numbers would read past the colour table, so they get a colour of their own
            // and are counted for the title.
            if (texture >= kTextureCount) {
                map.Set(x, y, {255, 0, 255});
                ++badTextures;
                continue;
            }
            const PaletteEntry& e = LandPalette[tilBytes[kTilColoursAt + texture]];
            map.Set(x, y, {e.red, e.green, e.blue});
        }
    }
    // The part the converter cuts out.
    const int x0 = ColumnOffset / factor, y0 = RowOffset / factor, w = kMapCells / factor;
    // The red border covers two pixels outside the cut-out and one inside it. The white line runs
    // directly around it, which keeps the frame visible on reddish ground.
    map.Frame(x0 - 2, y0 - 2, w + 4, w + 4, 3, {255, 40, 40});
    map.Frame(x0 - 3, y0 - 3, w + 6, w + 6, 1, {255, 255, 255});
    out->file = "jf15-" + t.name + "-grid.png";
    std::vector<std::string> title = {
        "JF15 " + t.name + ".trn: the whole grid, " + std::to_string(n) + " x " +
            std::to_string(n) + " cells" + ScaleNote(n, factor),
        "red frame: the 2880 x 2880 cells cut out for the new map, from row " +
            std::to_string(RowOffset) + ", column " + std::to_string(ColumnOffset)};
    // Counts drawn pixels, so the number depends on the scale; cells skipped by the factor are not
    // looked at.
    if (badTextures > 0)
        title.push_back(std::to_string(badTextures) +
                        " pixels with textures of 1120 or more (magenta)");
    out->image = Titled(map, title);
    return true;
}

}  // namespace preview
