// JF15's terrain grid (".trn") and its texture table (".til").
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "tools/theatre-sample/Bytes.h"
#include "tools/theatre-sample/Sample.h"
#include "tools/theatre-sample/Textures.h"

namespace sample {
namespace {

constexpr int kTileSide = 3;
constexpr int kTilesPerRow = kGridSide / kTileSide;  // 1800
constexpr size_t kTileBytes = 72;
constexpr size_t kTileRowBytes = kTilesPerRow * kTileBytes;  // 129,600

uint16_t ToHeight(double h) {
    return static_cast<uint16_t>(std::clamp(std::lround(h), 0L, 65535L));
}

// The low four flag bits the converter carries over; the sample sets them
// by class and leaves bits the converter drops set as well.
uint16_t CellFlags(Ground ground) {
    uint16_t low = 0;
    switch (ground) {
    case Ground::DeepSea:
    case Ground::Sea:
    case Ground::Shallows:
    case Ground::River:
    case Ground::MarshPond:
        low = 0x1;
        break;
    case Ground::Town:
    case Ground::TownCentre:
        low = 0x2;
        break;
    case Ground::Rock:
    case Ground::HighRock:
    case Ground::Snow:
        low = 0x4;
        break;
    case Ground::Farmland:
    case Ground::Fallow:
        low = 0x8;
        break;
    default:
        break;
    }
    return static_cast<uint16_t>(0x5A30 | low);
}

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// One tile row of the grid: three cell rows, tiled. The slope comes from the
// heights of one more row on each side.
void TileRow(const Land& land, int tr, std::vector<double>* heights,
             std::vector<uint8_t>* tileRow) {
    for (int k = 0; k < 5; ++k) {
        const int row = std::clamp(tr * kTileSide - 1 + k, 0, kGridSide - 1);
        double* out = &(*heights)[static_cast<size_t>(k) * kGridSide];
        for (int c = 0; c < kGridSide; ++c) out[c] = land.Height(row, c);
    }
    for (int s = 0; s < kTileSide; ++s) {
        const int row = tr * kTileSide + s;
        const double* above = &(*heights)[static_cast<size_t>(s) * kGridSide];
        const double* here = above + kGridSide;
        const double* below = here + kGridSide;
        for (int c = 0; c < kGridSide; ++c) {
            const double dx = here[std::min(c + 1, kGridSide - 1)] - here[std::max(c - 1, 0)];
            const double slope = std::max(std::fabs(dx), std::fabs(below[c] - above[c])) / 2;
            const Ground ground = land.Classify(row, c, here[c], slope);
            uint8_t* cell =
                &(*tileRow)[(c / kTileSide) * kTileBytes + s * 24 + (c % kTileSide) * 8];
            PutU16(cell + 0, CellFlags(ground));
            PutU16(cell + 2, ToHeight(here[c]));
            PutU16(cell + 4, land.Texture(ground, row, c));
            PutU16(cell + 6, 0);  // the peak: the converter works it out anew
        }
    }
}

}  // namespace

bool WriteTrn(const Land& land, const std::string& path, std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t header[4];
    PutU16(header, kGridSide);
    PutU16(header + 2, 0);
    std::fwrite(header, 1, sizeof header, file.get());

    // Tile rows are independent: each processor works out its share of a
    // batch, and the batch is written in order.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    const int batch = 4 * threads;
    std::vector<std::vector<uint8_t>> rows(batch, std::vector<uint8_t>(kTileRowBytes));
    for (int first = 0; first < kTilesPerRow; first += batch) {
        const int count = std::min(batch, kTilesPerRow - first);
        auto work = [&](int t) {
            std::vector<double> heights(5 * static_cast<size_t>(kGridSide));
            for (int k = t; k < count; k += threads) TileRow(land, first + k, &heights, &rows[k]);
        };
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t) workers.emplace_back(work, t);
        work(0);
        for (std::thread& w : workers) w.join();
        for (int k = 0; k < count; ++k) std::fwrite(rows[k].data(), 1, kTileRowBytes, file.get());
    }
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<uint8_t> TilBytes() {
    constexpr int kTextures = 1120;
    Bytes til;
    // Four bytes per texture before the colour table: the texture's bitmap
    // number and its set. Only the colour table is read by the converter.
    for (int t = 0; t < kTextures; ++t)
        til.U16(static_cast<uint16_t>(t)).U8(static_cast<uint8_t>(t / 64)).U8(0);
    std::vector<uint8_t> colours(kTextures, kOtherTexturesIndex);
    for (const TextureColour& entry : kTextureColours) colours[entry.texture] = entry.paletteIndex;
    til.Append(colours);
    return til.data;
}

}  // namespace sample
