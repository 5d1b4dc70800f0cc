#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "converter/files/LandPalette.h"
#include "converter/terrain/TerrainSteps.h"
#include "converter/terrain/TilColors.h"
#include "platform/files.h"
#include "platform/le_bytes.h"
#include "platform/memory.h"
#include "platform/path_text.h"
#include "platform/stream.h"

namespace {

using le::GetU16;
using le::GetU32;
using le::PutU16;

constexpr int kBlockSide = 86;
constexpr std::size_t kBlockBytes = kBlockSide * kBlockSide * 2;  // 14,792
constexpr int kBatchCells = kSmpSide;                             // cells per read
constexpr int kBatches = static_cast<int>(kSmpCellCount / kBatchCells);
constexpr int kBatchesPerStep = 29;
constexpr int kBarEnd = 1876;

// One raster: D values of data per side, K blocks of 86 per side.
struct Raster {
    int data;
    int blocks;
};
constexpr Raster kC4u = {728, 9};
constexpr Raster kC2u = {1456, 17};
constexpr Raster kC1u = {2914, 34};

// What Step 7 keeps of every cell, in file order: its texture, already
// turned into its colour, and its height. 16.6 MB each, from the platform's
// large allocation: on the heap most of their cost was page faults.
struct Cells {
    platform::LargeArray<uint16_t> color;
    platform::LargeArray<uint16_t> height;
};

// Reads the cell records after the header, one bar step's 29 batches of
// 2880 at a time. False when a texture has no TilColors entry, which only a
// ".smp" that this run did not write can hold.
bool ReadCells(const StepContext& context, FILE* smp, const uint16_t* textureColor, Cells& cells,
               uint8_t* chunk) {
    uint16_t* color = cells.color.get();
    uint16_t* height = cells.height.get();
    uint32_t over = 0;
    for (int b = 0; b < kBatches; b += kBatchesPerStep) {
        context.StepIt();
        const int cellCount = std::min(kBatchesPerStep, kBatches - b) * kBatchCells;
        const std::size_t bytes = cellCount * kCellBytes;
        // The cells of a short file read as 0.
        const std::size_t got = std::fread(chunk, 1, bytes, smp);
        if (got < bytes) std::memset(chunk + got, 0, bytes - got);
        // Two passes: the heights and whether a texture is too large first
        // (32-bit shifts, masks and adds, which the compiler vectorizes),
        // then the colours, whose table lookups need no bound once the
        // textures are known to fit.
        // A texture of kTextureCount or more carries into bit 16 of its sum.
        for (int k = 0; k < cellCount; ++k) {
            const uint8_t* cell = chunk + k * kCellBytes;
            height[k] = static_cast<uint16_t>(GetU32(cell + kFlagsAt) >> 16);
            over |= (GetU32(cell + kTextureAt) & 0xFFFF) + (0x10000u - kTextureCount);
        }
        if (over >> 16 != 0) return false;
        for (int k = 0; k < cellCount; ++k)
            color[k] = textureColor[GetU16(chunk + k * kCellBytes + kTextureAt)];
        color += cellCount;
        height += cellCount;
    }
    return true;
}

// Index of the cell that sample `n` of D falls on, along one axis, split into
// its row part and its column part of the tiled order.
inline int Sample(int n, int data) { return n * (kSmpSide - 1) / (data - 1); }
inline int32_t RowIndex(int r) {
    return (r / kTileSide) * (kSmpTilesPerSide * kTileCells) + (r % kTileSide) * kTileSide;
}
inline int32_t ColumnIndex(int c) { return (c / kTileSide) * kTileCells + c % kTileSide; }

// One output of a block walk: the cell values it takes, and a buffer of one
// block row.
struct Layer {
    const uint16_t* values;
    FILE* file;
    uint8_t* blockRow;
};

// samples[n] = cells[columns[n]] for n below count, four at a time.
inline void Gather(const uint16_t* __restrict cells, const int32_t* __restrict columns,
                   uint16_t* __restrict samples, int count) {
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        const uint16_t a = cells[columns[n]];
        const uint16_t b = cells[columns[n + 1]];
        const uint16_t c = cells[columns[n + 2]];
        const uint16_t d = cells[columns[n + 3]];
        samples[n] = a;
        samples[n + 1] = b;
        samples[n + 2] = c;
        samples[n + 3] = d;
    }
    for (; n < count; ++n) samples[n] = cells[columns[n]];
}

void FillBlock(const Layer& layer, const Raster& raster, int blockRow, int blockColumn,
               const int32_t* rowIndex, const int32_t* columnIndex) {
    uint8_t* block = layer.blockRow + blockColumn * kBlockBytes;
    const int j0 = blockColumn * kBlockSide;
    const int jData = std::clamp(raster.data - j0, 0, kBlockSide);
    const int32_t* __restrict columns = columnIndex + j0;
    for (int y = 0; y < kBlockSide; ++y) {
        uint8_t* out = block + y * kBlockSide * 2;
        const int i = blockRow * kBlockSide + y;
        int x = 0;
        if (i < raster.data) {
            // Gathered into a 16-bit row first: a fixed count for the whole
            // blocks, and no stores through bytes between the loads.
            const uint16_t* __restrict cells = layer.values + rowIndex[i];
            uint16_t samples[kBlockSide];
            if (jData == kBlockSide)
                Gather(cells, columns, samples, kBlockSide);
            else
                Gather(cells, columns, samples, jData);
            for (; x < jData; ++x) PutU16(out + 2 * x, samples[x]);
        }
        std::memset(out + 2 * x, 0, 2 * (kBlockSide - x));
    }
}

// Writes the raster's blocks row by row, one block row per write.
// `rowIndex` and `columnIndex` have room for raster.data entries.
// On a failed write `failed` names the layer whose file it was.
bool BlockWalk(const StepContext& context, const Raster& raster, const Layer* layers, int count,
               int32_t* rowIndex, int32_t* columnIndex, int* failed) {
    for (int n = 0; n < raster.data; ++n) {
        rowIndex[n] = RowIndex(Sample(n, raster.data));
        columnIndex[n] = ColumnIndex(Sample(n, raster.data));
    }
    const std::size_t rowBytes = raster.blocks * kBlockBytes;
    for (int I = 0; I < raster.blocks; ++I) {
        for (int J = 0; J < raster.blocks; ++J) {
            context.StepIt();
            for (int l = 0; l < count; ++l)
                FillBlock(layers[l], raster, I, J, rowIndex, columnIndex);
        }
        for (int l = 0; l < count; ++l)
            if (std::fwrite(layers[l].blockRow, 1, rowBytes, layers[l].file) != rowBytes) {
                *failed = l;
                return false;
            }
    }
    return true;
}

// The outputs, opened in this order, each with its can't-create code.
enum { kOutC4u, kOutC2u, kOutC1u, kOutH4u, kOutputs };
struct Output {
    const char* extension;
    int32_t cannotCreate;
};
constexpr Output kOutput[kOutputs] = {
    {".c4u", kC4uCannotCreate},
    {".c2u", kC2uCannotCreate},
    {".c1u", kC1uCannotCreate},
    {".h4u", kH4uCannotCreate},
};

int32_t Build(const StepContext& context, const char* newWorldPath, const char* theatreName) {
    context.SetRange(kBarEnd);
    context.SetPos(0);
    context.SetStep(1);
    STEP_LOG(context, "Step 7: Building CxU Files and sdefmape.bmp");

    char path[platform::kPathSize];
    platform::JoinPath(path, {newWorldPath, theatreName, ".smp"});
    platform::Stream smp(platform::OpenStream(path, "rb"));
    if (!smp) return kCxuSmpCannotOpen;
    std::fseek(smp.get(), static_cast<long>(kSmpHeaderBytes), SEEK_SET);

    // Every raster is checked before the first is opened with "wb".
    char smpPath[platform::kPathSize];
    std::memcpy(smpPath, path, sizeof smpPath);
    for (int o = 0; o < kOutputs; ++o) {
        platform::JoinPath(path, {newWorldPath, theatreName, kOutput[o].extension});
        if (platform::SameFile(path, smpPath)) {
            STEP_LOG(context, "  %s is the same file as %s, which this step reads", path, smpPath);
            return kCxuIsTheSmp;
        }
    }

    platform::Stream out[kOutputs];
    char outPath[kOutputs][platform::kPathSize];
    for (int o = 0; o < kOutputs; ++o) {
        platform::JoinPath(outPath[o], {newWorldPath, theatreName, kOutput[o].extension});
        out[o].Reset(platform::OpenStream(outPath[o], "wb"));
        if (!out[o]) return kOutput[o].cannotCreate;
    }
    // Names the raster a write failed on, with the system's reason.
    const auto failed = [&](int o, int error) {
        return LogWriteFailed(context, outPath[o], error, kCxuWriteFailed);
    };
    const auto close = [&](int o) { return out[o].Close() ? 0 : failed(o, errno); };
    int failedLayer = 0;

    // ReadCells writes every entry. The large allocation reports failure as
    // an empty array; it ends the step as any other allocation does.
    Cells cells = {platform::LargeArray<uint16_t>(kSmpCellCount),
                   platform::LargeArray<uint16_t>(kSmpCellCount)};
    if (!cells.color || !cells.height) throw std::bad_alloc();
    // ReadCells fills the chunk before it reads it; the rest start zeroed.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kBatchesPerStep * kBatchCells * kCellBytes]);
    std::unique_ptr<uint8_t[]> rows[2] = {std::make_unique<uint8_t[]>(kC1u.blocks * kBlockBytes),
                                          std::make_unique<uint8_t[]>(kC4u.blocks * kBlockBytes)};
    std::unique_ptr<int32_t[]> rowIndex = std::make_unique<int32_t[]>(kC1u.data);
    std::unique_ptr<int32_t[]> columnIndex = std::make_unique<int32_t[]>(kC1u.data);
    STEP_LOG(context, "  - Reading smp data");
    // A texture's colour, through its palette index.
    uint16_t textureColor[kTextureCount];
    for (int t = 0; t < kTextureCount; ++t) textureColor[t] = LandPalette565[TilColors[t]];
    if (!ReadCells(context, smp.get(), textureColor, cells, chunk.get()))
        return kCxuTextureTooLarge;
    chunk.reset();

    STEP_LOG(context, "  - Creating .c4u and .h4u files");
    const Layer c4u[2] = {{cells.color.get(), out[kOutC4u].get(), rows[0].get()},
                          {cells.height.get(), out[kOutH4u].get(), rows[1].get()}};
    if (!BlockWalk(context, kC4u, c4u, 2, rowIndex.get(), columnIndex.get(), &failedLayer))
        return failed(failedLayer == 0 ? kOutC4u : kOutH4u, errno);
    // Both are closed, even when the .c4u's close failed.
    const int32_t c4uClosed = close(kOutC4u);
    const int32_t h4uClosed = close(kOutH4u);
    if (c4uClosed != 0 || h4uClosed != 0) return kCxuWriteFailed;

    STEP_LOG(context, "  - Creating .c2u file");
    const Layer c2u = {cells.color.get(), out[kOutC2u].get(), rows[0].get()};
    if (!BlockWalk(context, kC2u, &c2u, 1, rowIndex.get(), columnIndex.get(), &failedLayer))
        return failed(kOutC2u, errno);
    if (close(kOutC2u) != 0) return kCxuWriteFailed;

    STEP_LOG(context, "  - Creating .c1u file");
    const Layer c1u = {cells.color.get(), out[kOutC1u].get(), rows[0].get()};
    if (!BlockWalk(context, kC1u, &c1u, 1, rowIndex.get(), columnIndex.get(), &failedLayer))
        return failed(kOutC1u, errno);
    if (close(kOutC1u) != 0) return kCxuWriteFailed;

    context.SetPos(kBarEnd);
    STEP_LOG(context, "Step 7 complete.");
    return 0;
}

}  // namespace

int32_t BuildCxuFiles(const StepContext& context, const char* newWorldPath,
                      const char* theatreName) {
    try {
        return Build(context, newWorldPath, theatreName);
    } catch (const std::bad_alloc&) {
        return kCxuNoMemory;
    }
}
