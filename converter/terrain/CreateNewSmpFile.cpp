#include <algorithm>
#include <cstring>

#include "converter/install/RegistryInfo.h"
#include "converter/terrain/SmpMark.h"
#include "converter/terrain/SmpTextureFlags.h"
#include "converter/terrain/Stream.h"
#include "converter/terrain/TerrainSteps.h"
#include "platform/files.h"

namespace {

// From the end of the 961 tiles read to the same tile column one row down.
constexpr long kTrnSkipBytes = static_cast<long>(kTrnTileRowBytes - kTrnReadBytes);  // 60,408

// The peak looks two cells each way.
constexpr int kReach = 2;

// One strip of the window: three new rows in file layout, and for each row
// the highest height within two columns of every cell, computed once when
// the strip is read so that a cell's 5 x 5 peak costs five reads.
struct Strip {
    uint8_t cells[kStripBytes];
    uint16_t rowPeak[kTileSide][kSmpSide];
};

struct Working {
    Strip strips[3];
    TrnTileRows tileRows;
    uint16_t heights[kSmpSide];  // one row, scratch for FillRowPeaks
    uint16_t peaks[kSmpSide];    // the 5 x 5 highest of the row being finished
};

inline uint8_t* CellAt(uint8_t* strip, int subRow, int column) {
    return strip + (column / kTileSide) * kTileBytes + subRow * kTileRowCellBytes +
           (column % kTileSide) * kCellBytes;
}

void FillRowPeaks(Strip& strip, uint16_t* heights) {
    for (int s = 0; s < kTileSide; ++s) {
        const uint8_t* line = strip.cells + s * kTileRowCellBytes;
        for (int t = 0; t < kSmpTilesPerSide; ++t)
            for (int k = 0; k < kTileSide; ++k)
                heights[t * kTileSide + k] =
                    GetU16(line + t * kTileBytes + k * kCellBytes + kHeightAt);
        uint16_t* peak = strip.rowPeak[s];
        for (int c = 0; c < kReach; ++c) {
            const int last = std::min(kSmpSide - 1, c + kReach);
            peak[c] = *std::max_element(heights, heights + last + 1);
        }
        for (int c = kReach; c < kSmpSide - kReach; ++c)
            peak[c] = std::max({heights[c - 2], heights[c - 1], heights[c], heights[c + 1],
                                heights[c + 2]});
        for (int c = kSmpSide - kReach; c < kSmpSide; ++c)
            peak[c] = *std::max_element(heights + c - kReach, heights + kSmpSide);
    }
}

struct Window {
    Strip* strips[3];  // oldest first
    int base;          // first new row held
};

// Sets peak and flags of every cell of new row `r`, then stamps the mark.
// False when a cell's texture has no SmpTextureFlags entry.
bool FinishRow(Window& window, int r, uint16_t* peaks) {
    const int first = std::max(0, r - kReach);
    const int last = std::min(kSmpSide - 1, r + kReach);
    const uint16_t* rows[2 * kReach + 1] = {};
    int count = 0;
    for (int rr = first; rr <= last; ++rr) {
        const int at = rr - window.base;
        rows[count++] = window.strips[at / kTileSide]->rowPeak[at % kTileSide];
    }
    std::memcpy(peaks, rows[0], sizeof(uint16_t) * kSmpSide);
    for (int n = 1; n < count; ++n)
        for (int c = 0; c < kSmpSide; ++c) peaks[c] = std::max(peaks[c], rows[n][c]);

    const int at = r - window.base;
    uint8_t* strip = window.strips[at / kTileSide]->cells;
    const int subRow = at % kTileSide;
    uint8_t* line = strip + subRow * kTileRowCellBytes;
    for (int t = 0; t < kSmpTilesPerSide; ++t) {
        for (int k = 0; k < kTileSide; ++k) {
            uint8_t* cell = line + t * kTileBytes + k * kCellBytes;
            const unsigned height = GetU16(cell + kHeightAt);
            const unsigned texture = GetU16(cell + kTextureAt);
            if (texture >= static_cast<unsigned>(kTextureCount)) return false;
            PutU16(cell + kPeakAt, static_cast<uint16_t>((height + peaks[t * kTileSide + k]) / 2));
            const unsigned flags = GetU16(cell + kFlagsAt);
            PutU16(cell + kFlagsAt, static_cast<uint16_t>(SmpTextureFlags[texture] * 16 + flags % 16));
        }
    }

    if (r >= SmpMark.top && r < SmpMark.top + SmpMark.rows) {
        for (const SmpMarkEntry& entry : SmpMark.entries) {
            if (entry.row != r - SmpMark.top) continue;
            uint8_t* cell = CellAt(strip, subRow, SmpMark.left + entry.column);
            PutU16(cell + kTextureAt, entry.texture);
            PutU16(cell + kFlagsAt, static_cast<uint16_t>(SmpTextureFlags[entry.texture] * 16));
        }
    }
    return true;
}

void FillStrip(int32_t row, int32_t column, Strip& strip, FILE* trn, Working& work) {
    ReadTrnStrip(row, column, strip.cells, trn, work.tileRows);
    FillRowPeaks(strip, work.heights);
}

bool WriteStrip(const Strip& strip, FILE* smp) {
    return std::fwrite(strip.cells, 1, kStripBytes, smp) == kStripBytes;
}

// Steps 3 to 8 of the conversion, with both files open.
int32_t WriteSmp(const StepContext& context, FILE* smp, FILE* trn, int32_t rowOffset,
                 int32_t columnOffset) {
    uint8_t header[kSmpHeaderBytes];
    for (int w = 0; w < kSmpHeaderWords; ++w) PutU32(header + 4 * w, SmpHeader[w]);
    if (std::fwrite(header, 1, sizeof header, smp) != sizeof header) return kSmpWriteFailed;
    context.StepIt();

    uint8_t side[4] = {};
    std::fread(side, 1, sizeof side, trn);
    const int64_t n = static_cast<int32_t>(GetU32(side));
    context.StepIt();
    if (rowOffset < 0 || rowOffset > n - kSmpSide) return kRowOffsetOutside;
    if (columnOffset < 0 || columnOffset > n - kSmpSide) return kColumnOffsetOutside;

    std::unique_ptr<Working> work = TryAllocateOne<Working>();
    if (!work) return kSmpNoMemory;
    context.StepIt();
    Window window = {{&work->strips[0], &work->strips[1], &work->strips[2]}, 0};
    for (int i = 0; i < 3; ++i)
        FillStrip(rowOffset + kTileSide * i, columnOffset, *window.strips[i], trn, *work);
    context.StepIt();
    int32_t nextRow = rowOffset + 3 * kTileSide;

    for (int r = 0; r < kSmpSide; ++r) {
        if (r % 100 == 0) context.StepIt();
        if (!FinishRow(window, r, work->peaks)) return kSmpTextureTooLarge;
        if (r == window.base + 6 && r < kSmpSide - kTileSide) {
            // The oldest strip is done: write it and reuse it for the next one.
            Strip* done = window.strips[0];
            if (!WriteStrip(*done, smp)) return kSmpWriteFailed;
            window.strips[0] = window.strips[1];
            window.strips[1] = window.strips[2];
            window.strips[2] = done;
            FillStrip(nextRow, columnOffset, *done, trn, *work);
            nextRow += kTileSide;
            window.base += kTileSide;
        }
    }
    for (const Strip* strip : window.strips)
        if (!WriteStrip(*strip, smp)) return kSmpWriteFailed;
    return 0;
}

}  // namespace

void ReadTrnStrip(int32_t row, int32_t column, uint8_t* strip, FILE* trn, TrnTileRows& rows) {
    const long tile = static_cast<long>(row / kTileSide) * kTrnTilesPerRow + column / kTileSide;
    std::fseek(trn, kTrnCellsAt + tile * static_cast<long>(kTileBytes), SEEK_SET);
    std::fread(rows.first, 1, kTrnReadBytes, trn);
    std::fseek(trn, kTrnSkipBytes, SEEK_CUR);
    std::fread(rows.second, 1, kTrnReadBytes, trn);

    for (int s = 0; s < kTileSide; ++s) {
        const int q = row % kTileSide + s;
        const uint8_t* source = q < kTileSide ? rows.first : rows.second;
        const uint8_t* sourceLine = source + (q % kTileSide) * kTileRowCellBytes;
        uint8_t* line = strip + s * kTileRowCellBytes;
        for (int c = 0; c < kSmpSide; ++c) {
            const int x = column % kTileSide + c;
            std::memcpy(line + (c / kTileSide) * kTileBytes + (c % kTileSide) * kCellBytes,
                        sourceLine + (x / kTileSide) * kTileBytes + (x % kTileSide) * kCellBytes,
                        kCellBytes);
        }
    }
}

int32_t CreateNewSmpFile(const StepContext& context, const char* newWorldPath,
                         const char* theatreName, int32_t rowOffset, int32_t columnOffset) {
    context.SetRange(40);
    context.SetPos(0);
    context.SetStep(1);
    STEP_LOG(context, "Step 3: Creating New Iraq.SMP file");

    PathBuffer smpPath;
    PathBuffer trnPath;
    JoinPath(smpPath, {newWorldPath, theatreName, ".smp"});
    JoinPath(trnPath, {RegistryInfo.F15WorldPath, RegistryInfo.F15Name, ".trn"});
    Stream smp(platform::OpenStream(smpPath, "wb"));
    if (!smp) return kSmpCannotCreate;
    Stream trn(platform::OpenStream(trnPath, "rb"));
    if (!trn) return kTrnCannotOpen;

    const int32_t status = WriteSmp(context, smp.get(), trn.get(), rowOffset, columnOffset);
    trn.Close();
    const bool closed = smp.Close();
    if (status != 0) return status;
    if (!closed) return kSmpWriteFailed;

    STEP_LOG(context, "Step 3 complete");
    context.SetPos(40);
    return 0;
}
