#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "converter/framework/IsItsOwnInput.h"
#include "converter/install/RegistryInfo.h"
#include "converter/terrain/SmpMark.h"
#include "converter/terrain/SmpTextureFlags.h"
#include "converter/terrain/TerrainSteps.h"
#include "installation/fingerprint.h"
#include "platform/files.h"
#include "platform/le_bytes.h"
#include "platform/ordered_work.h"
#include "platform/path_text.h"
#include "platform/positioned_file.h"

namespace {

using le::GetU16;
using le::GetU32;
using le::PutU16;
using le::PutU32;

// A strip draws on two tile rows of the ".trn", 961 tiles of each: the strip
// spans 2880 columns from any column within a tile.
constexpr int kTrnReadTiles = kSmpTilesPerSide + 1;
constexpr std::size_t kTrnReadBytes = kTrnReadTiles * kTileBytes;  // 69,192

// The peak looks two cells each way.
constexpr int kReach = 2;

struct TrnTileRows {
    uint8_t first[kTrnReadBytes];
    uint8_t second[kTrnReadBytes];
};

// One strip of the window: three new rows in file layout, with what each row
// gives the peaks, worked out once when the strip is read: its heights in
// column order, and the highest height within two columns of each cell. A
// cell's 5 x 5 peak then costs five reads.
struct Strip {
    uint8_t* cells;  // kStripBytes, in the range's stage (or its scratch strip)
    uint16_t heights[kTileSide][kSmpSide];
    uint16_t rowPeak[kTileSide][kSmpSide];
    bool badTexture[kTileSide];  // a cell of the row has no SmpTextureFlags entry
};

// A range writes its finished strips this many at a time, in one write of
// about 1 MB: a new file's pages are then taken in large pieces, where a
// write per strip (69 KB) took twice as long on a first run.
constexpr int kStageStrips = 15;

struct Working {
    Strip strips[3];
    // Strips stage[0] .. stage[kStageStrips - 1] in file order, waiting for
    // their write, and the strip read ahead of them.
    uint8_t stage[kStageStrips + 1][kStripBytes];
    uint8_t before[kStripBytes];  // the strip before the range, read for its peaks
    TrnTileRows tileRows;
    uint16_t peaks[kSmpSide];  // the 5 x 5 peaks of the row being finished
};

struct FreeWith {
    void operator()(void* p) const { std::free(p); }
};

inline uint16_t Higher(uint16_t a, uint16_t b) { return a > b ? a : b; }

// A texture's flags bits (its SmpTextureFlags entry in bit 4), indexed by
// the texture's low 11 bits. A texture of 1120 or more fails the row before
// its cells are written, so what its entry gives is never seen; the entries
// above 1119 only keep the lookup inside the table.
struct FlagBits {
    uint16_t bits[2048];
};
constexpr FlagBits MakeFlagBits() {
    FlagBits table{};
    for (int t = 0; t < kTextureCount; ++t)
        table.bits[t] = static_cast<uint16_t>(SmpTextureFlags[t] * 16);
    return table;
}
constexpr FlagBits kFlagBits = MakeFlagBits();

// Moves one cell row of 2880 cells into the strip's tiles: the runs of each
// tile row of the source as they are, then, in a second pass over the
// strip's own row, each cell's flags from its texture (they depend on the
// cell alone) and its height kept. The source row starts `Shift` cells into
// its first tile. Returns the highest texture met.
template <int Shift>
unsigned RetileLine(const uint8_t* source, uint8_t* line, uint16_t* heights) {
    constexpr std::size_t head = (kTileSide - Shift) * kCellBytes;  // from tile t
    for (int t = 0; t < kSmpTilesPerSide; ++t) {
        const uint8_t* from = source + t * kTileBytes + Shift * kCellBytes;
        uint8_t* to = line + t * kTileBytes;
        std::memcpy(to, from, head);
        if (Shift != 0)
            std::memcpy(to + head, from + kTileBytes - Shift * kCellBytes,
                        kTileRowCellBytes - head);
    }
    unsigned highest = 0;
    for (int t = 0; t < kSmpTilesPerSide; ++t) {
        uint8_t* cells = line + t * kTileBytes;
        for (int k = 0; k < kTileSide; ++k) {
            uint8_t* cell = cells + k * kCellBytes;
            const unsigned texture = GetU16(cell + kTextureAt);
            highest = std::max(highest, texture);
            heights[t * kTileSide + k] = GetU16(cell + kHeightAt);
            PutU16(cell + kFlagsAt, static_cast<uint16_t>((GetU16(cell + kFlagsAt) & 15) |
                                                          kFlagBits.bits[texture & 2047]));
        }
    }
    return highest;
}

// The highest height within two columns of each cell: of each pair, then of
// two pairs and the cell between.
void FillRowPeak(const uint16_t* heights, uint16_t* peak) {
    uint16_t pair[kSmpSide];
    for (int c = 0; c + 1 < kSmpSide; ++c) pair[c] = Higher(heights[c], heights[c + 1]);
    for (int c = kReach; c < kSmpSide - kReach; ++c)
        peak[c] = Higher(Higher(pair[c - 2], pair[c + 1]), heights[c]);
    for (int c : {0, 1, kSmpSide - 2, kSmpSide - 1}) {
        const int first = std::max(0, c - kReach);
        const int last = std::min(kSmpSide - 1, c + kReach);
        peak[c] = *std::max_element(heights + first, heights + last + 1);
    }
}

// The bytes of a tile row read for a strip that its cells take: up to the
// end of the last cell of sub-row `lastSubRow` (0 to 2) within the strip's
// columns. The read takes 961 tiles whatever the column, so its end may lie
// past the file's end where the cut ends at the grid's last tile.
std::size_t TileRowBytesTaken(int32_t column, int lastSubRow) {
    const int last = column + kSmpSide - 1;
    return (last / kTileSide - column / kTileSide) * kTileBytes + lastSubRow * kTileRowCellBytes +
           (last % kTileSide + 1) * kCellBytes;
}

// Fills `strip` with the JF15 cells of rows `row` .. row + 2 and columns
// `column` .. column + 2879, re-tiled so that cell (row, column) opens the
// strip's first tile, in two large reads, one tile row apart (one where
// the rows lie in one tile row). False, with errno 0 where the file ends
// before a cell the strip takes and else the reason, when a read falls
// short: the strip is then not filled.
bool ReadTrnStrip(int32_t row, int32_t column, Strip& strip, const platform::PositionedFile& trn,
                  TrnTileRows& rows) {
    const int64_t tile =
        static_cast<int64_t>(row / kTileSide) * kTrnTilesPerRow + column / kTileSide;
    const int64_t at = kTrnCellsAt + tile * static_cast<int64_t>(kTileBytes);
    // The strip's rows take sub-rows row % 3 .. 2 of the first tile row and
    // sub-rows 0 .. row % 3 - 1 of the second.
    if (trn.ReadAt(at, rows.first, kTrnReadBytes) < TileRowBytesTaken(column, kTileSide - 1))
        return false;
    if (row % kTileSide != 0 &&
        trn.ReadAt(at + static_cast<int64_t>(kTrnTileRowBytes), rows.second, kTrnReadBytes) <
            TileRowBytesTaken(column, row % kTileSide - 1))
        return false;

    for (int s = 0; s < kTileSide; ++s) {
        const int q = row % kTileSide + s;  // the cell row in the two tile rows read
        const uint8_t* source =
            (q < kTileSide ? rows.first : rows.second) + (q % kTileSide) * kTileRowCellBytes;
        uint8_t* line = strip.cells + s * kTileRowCellBytes;
        unsigned highest;
        switch (column % kTileSide) {
        case 0:
            highest = RetileLine<0>(source, line, strip.heights[s]);
            break;
        case 1:
            highest = RetileLine<1>(source, line, strip.heights[s]);
            break;
        default:
            highest = RetileLine<2>(source, line, strip.heights[s]);
            break;
        }
        strip.badTexture[s] = highest >= static_cast<unsigned>(kTextureCount);
        FillRowPeak(strip.heights[s], strip.rowPeak[s]);
    }
    return true;
}

struct Window {
    Strip* strips[3];  // oldest first
    int base;          // first new row held
};
// The first row of strips[2], counted from base.
constexpr int kNewestStripRow = 2 * kTileSide;
static_assert(kNewestStripRow + 1 - kReach >= kTileSide,
              "the row after it reaches back no further than strips[1]");

inline uint8_t* CellAt(uint8_t* strip, int subRow, int column) {
    return strip + (column / kTileSide) * kTileBytes + subRow * kTileRowCellBytes +
           (column % kTileSide) * kCellBytes;
}

// Sets the peak of every cell of new row `r`, then stamps the mark. False
// when a cell of the row has a texture without a SmpTextureFlags entry.
bool FinishRow(Window& window, int r, uint16_t* peaks) {
    const int at = r - window.base;
    Strip& strip = *window.strips[at / kTileSide];
    const int subRow = at % kTileSide;
    if (strip.badTexture[subRow]) return false;

    // The row peaks of rows r - 2 .. r + 2, those beyond the map's edges
    // replaced by row r's own (the maximum is the same with a row twice).
    const uint16_t* rows[2 * kReach + 1];
    for (int d = -kReach; d <= kReach; ++d) {
        const int other = (r + d < 0 || r + d >= kSmpSide ? r : r + d) - window.base;
        rows[d + kReach] = window.strips[other / kTileSide]->rowPeak[other % kTileSide];
    }
    // The highest is never below the cell's own height, so this is
    // (height + highest) div 2 without overflow. One pass in 16 bits.
    const uint16_t* heights = strip.heights[subRow];
    const uint16_t* __restrict r0 = rows[0];
    const uint16_t* __restrict r1 = rows[1];
    const uint16_t* __restrict r2 = rows[2];
    const uint16_t* __restrict r3 = rows[3];
    const uint16_t* __restrict r4 = rows[4];
    uint16_t* __restrict out = peaks;
    for (int c = 0; c < kSmpSide; ++c) {
        const uint16_t highest = Higher(Higher(Higher(r0[c], r1[c]), Higher(r2[c], r3[c])), r4[c]);
        out[c] =
            static_cast<uint16_t>(heights[c] + static_cast<uint16_t>(highest - heights[c]) / 2);
    }

    uint8_t* line = strip.cells + subRow * kTileRowCellBytes;
    for (int t = 0; t < kSmpTilesPerSide; ++t)
        for (int k = 0; k < kTileSide; ++k)
            PutU16(line + t * kTileBytes + k * kCellBytes + kPeakAt, peaks[t * kTileSide + k]);

    if (r >= SmpMark.top && r < SmpMark.top + SmpMark.rows) {
        for (const SmpMarkEntry& entry : SmpMark.entries) {
            if (entry.row != r - SmpMark.top) continue;
            uint8_t* cell = CellAt(strip.cells, subRow, SmpMark.left + entry.column);
            PutU16(cell + kTextureAt, entry.texture);
            PutU16(cell + kFlagsAt, static_cast<uint16_t>(SmpTextureFlags[entry.texture] * 16));
        }
    }
    return true;
}

// The ".trn" bytes up to the end of the last cell the cut takes: every cell
// it takes lies at or before that one.
int64_t TrnBytesNeeded(int32_t rowOffset, int32_t columnOffset) {
    const int64_t r = rowOffset + kSmpSide - 1;
    const int64_t c = columnOffset + kSmpSide - 1;
    return kTrnCellsAt + (r / kTileSide) * static_cast<int64_t>(kTrnTileRowBytes) +
           (c / kTileSide) * static_cast<int64_t>(kTileBytes) +
           (r % kTileSide) * static_cast<int64_t>(kTileRowCellBytes) +
           (c % kTileSide) * static_cast<int64_t>(kCellBytes) + kCellBytes;
}

// Where strip j lies in the ".smp".
inline int64_t StripAt(int j) {
    return static_cast<int64_t>(kSmpHeaderBytes) + static_cast<int64_t>(j) * kStripBytes;
}

// The strips are cut in ranges that workers take one at a time. A range
// reads one strip more on each side for the peaks of its edge rows, so there
// are only a few ranges for each worker, and few workers: the memory is a
// window for each. Under Wine more than four workers are slower on eight
// cores (21 ms against 16 on the sample), natively not.
constexpr int kMaxWorkers = 8;
constexpr int kMaxWorkersUnderWine = 4;
constexpr int kRangesPerWorker = 3;

// What a range ended with.
struct RangeResult {
    int badRow = -1;  // the row whose texture has no SmpTextureFlags entry
    // The row before which a read of the ".trn" fell short, as one pass
    // meets it (it reads each strip before it finishes the rows of the strip
    // before), with errno 0 where the file ended and else the reason.
    int unreadRow = -1;
    int readError = 0;
};

struct Ranges {
    int count;
    int StripsBefore(int range) const { return range * kSmpTilesPerSide / count; }
};

// Converts strips [first, end): finishes their rows in order in the window
// of the strip before, the strip and the strip after, and writes the strips
// it finished kStageStrips at a time (the rest when it stops). Stops at the
// first bad row or short read, or once `stop` is set. `writeFailed` gets
// the reason (an errno value) for each strip that could not be written.
void ConvertRange(int first, int end, Working& work, const platform::PositionedFile& trn,
                  const platform::PositionedFile& smp, installation::WrittenSums& sums,
                  int32_t rowOffset, int32_t columnOffset, const std::atomic<bool>& stop,
                  int* writeFailed, RangeResult& result) {
    Window window = {{&work.strips[0], &work.strips[1], &work.strips[2]}, 0};
    int staged = first;  // the strip in stage[0]
    auto read = [&](int j, Strip* strip) {
        strip->cells = j < first ? work.before : work.stage[j - staged];
        if (ReadTrnStrip(rowOffset + kTileSide * j, columnOffset, *strip, trn, work.tileRows))
            return true;
        result.readError = errno;
        result.unreadRow = kTileSide * std::max(j - 1, first);
        return false;
    };
    // Writes the staged strips before `upTo`. When the one write fails, each
    // strip is written again on its own, for the reason of each that fails.
    auto flush = [&](int upTo) {
        const int count = upTo - staged;
        if (count <= 0) return;
        if (smp.WriteAt(StripAt(staged), work.stage[0], count * kStripBytes)) {
            sums.Add(StripAt(staged), work.stage[0], count * kStripBytes);
            return;
        }
        for (int k = 0; k < count; ++k)
            if (!smp.WriteAt(StripAt(staged + k), work.stage[k], kStripBytes))
                writeFailed[staged + k] = errno != 0 ? errno : EIO;
    };
    // A short read leaves the strips unwritten: the step then fails, and the
    // ".smp" is cut to its header.
    if (first > 0 && !read(first - 1, window.strips[0])) return;
    if (!read(first, window.strips[1])) return;
    if (first + 1 < kSmpTilesPerSide && !read(first + 1, window.strips[2])) return;
    for (int j = first; j < end; ++j) {
        if (stop.load(std::memory_order_relaxed)) {
            flush(j);
            return;
        }
        window.base = kTileSide * (j - 1);
        for (int r = kTileSide * j; r < kTileSide * (j + 1); ++r) {
            if (!FinishRow(window, r, work.peaks)) {
                result.badRow = r;
                flush(j);
                return;
            }
        }
        if (j + 1 == end) {
            flush(end);
        } else if (j + 1 - staged == kStageStrips) {
            // The strip read ahead moves to the front of the emptied stage.
            flush(j + 1);
            std::memcpy(work.stage[0], window.strips[2]->cells, kStripBytes);
            window.strips[2]->cells = work.stage[0];
            staged = j + 1;
        }
        Strip* done = window.strips[0];
        window.strips[0] = window.strips[1];
        window.strips[1] = window.strips[2];
        window.strips[2] = done;
        if (j + 1 < end && j + 2 < kSmpTilesPerSide && !read(j + 2, done)) return;
    }
}

// The strips one pass through the rows has written when it stops at row `r`
// with a bad texture: the window moves on after rows 6, 9, ..., 2874, each
// time writing its oldest strip.
int StripsWrittenBefore(int r) {
    return std::min(kSmpTilesPerSide - kTileSide,
                    std::max(0, (r - kNewestStripRow + kTileSide - 1) / kTileSide));
}

// A grid that ends before the last cell of the cut: says so, with the size.
int32_t GridCutShort(const StepContext& context, const char* trnPath, int64_t trnSize, int64_t n,
                     int64_t needed) {
    STEP_LOG(context, "  %s holds %lld bytes; the cut of a grid of %lld cells needs %lld", trnPath,
             static_cast<long long>(trnSize), static_cast<long long>(n),
             static_cast<long long>(needed));
    return kTrnTooShort;
}

// A read of the grid that fell short, with errno `error` (0 where the file
// ended): the step fails as for a short grid, with the size the file has
// now where it ends before the cut, else with the system's reason.
int32_t GridReadFailed(const StepContext& context, const platform::PositionedFile& trn,
                       const char* trnPath, int64_t n, int64_t needed, int error) {
    const int64_t size = trn.Size();
    if (error == 0 && size >= 0 && size < needed)
        return GridCutShort(context, trnPath, size, n, needed);
    return LogReadFailed(context, trnPath, error, kTrnTooShort);
}

// The header, then the checks that the grid holds the cut: 0 with the
// grid's side in `side`, or the step's code with the ".smp" cut to its
// header.
int32_t WriteHeaderAndCheckGrid(const StepContext& context, const platform::PositionedFile& smp,
                                installation::WrittenSums& sums,
                                const platform::PositionedFile& trn, const char* trnPath,
                                int64_t trnSize, int32_t rowOffset, int32_t columnOffset,
                                int64_t* side, int* writeError) {
    uint8_t header[kSmpHeaderBytes];
    for (int w = 0; w < kSmpHeaderWords; ++w) PutU32(header + 4 * w, SmpHeader[w]);
    if (!smp.WriteAt(0, header, sizeof header)) {
        *writeError = errno;
        return kSmpWriteFailed;
    }
    sums.Add(0, header, sizeof header);
    context.StepIt();

    // A grid cut short would give a map of zeros or of stale buffer bytes
    // that every later step takes for terrain.
    uint8_t word[4] = {};
    const auto tooFew = [&](int64_t size) {
        STEP_LOG(context, "  %s holds %lld bytes, too few for its grid size", trnPath,
                 static_cast<long long>(size));
        return kTrnTooShort;
    };
    if (trnSize >= 0 && trnSize < static_cast<int64_t>(sizeof word)) {
        smp.Truncate(kSmpHeaderBytes);
        return tooFew(trnSize);
    }
    if (trn.ReadAt(0, word, sizeof word) != sizeof word) {
        const int error = errno;
        smp.Truncate(kSmpHeaderBytes);
        return error == 0 ? tooFew(trn.Size())
                          : LogReadFailed(context, trnPath, error, kTrnTooShort);
    }
    const int64_t n = static_cast<int32_t>(GetU32(word));
    *side = n;
    context.StepIt();
    if (rowOffset < 0 || rowOffset > n - kSmpSide) {
        smp.Truncate(kSmpHeaderBytes);
        return kRowOffsetOutside;
    }
    if (columnOffset < 0 || columnOffset > n - kSmpSide) {
        smp.Truncate(kSmpHeaderBytes);
        return kColumnOffsetOutside;
    }
    const int64_t needed = TrnBytesNeeded(rowOffset, columnOffset);
    if (trnSize >= 0 && trnSize < needed) {
        smp.Truncate(kSmpHeaderBytes);
        return GridCutShort(context, trnPath, trnSize, n, needed);
    }
    return 0;
}

// The workers' pass over the strips, with the bar, the first failure and its
// point, row by row as one pass would meet them. 0, or the step's code: a bad
// texture with the ".smp" cut to what one pass would have left, a read of
// the ".trn" that fell short with the ".smp" cut to its header and the
// errno in `readError` (0 where the file ended), or a failed write with its
// reason in `writeError` (the workers' errno is their own).
int32_t ConvertStrips(const StepContext& context, const platform::PositionedFile& smp,
                      installation::WrittenSums& sums, const platform::PositionedFile& trn,
                      int64_t trnSize, int32_t rowOffset, int32_t columnOffset, int* readError,
                      int* writeError) {
    // Every cell the cut takes is in the file, so no strip depends on what
    // the reads before it left in a buffer, and the ranges are independent.
    // A file of unknown size is read in one range, in order.
    const int workers =
        trnSize < 0
            ? 1
            : platform::WorkerCount(platform::WorkerLimit(kMaxWorkers, kMaxWorkersUnderWine));
    const Ranges ranges = {workers == 1 ? 1 : workers * kRangesPerWorker};
    smp.Reserve(static_cast<int64_t>(kSmpFileBytes));
    // Zeroed by calloc, whose large blocks come as fresh pages: each worker
    // then takes its own pages as it first writes them, rather than the
    // caller clearing megabytes before any worker starts.
    std::unique_ptr<Working[], FreeWith> scratch(
        static_cast<Working*>(std::calloc(static_cast<std::size_t>(workers), sizeof(Working))));
    if (!scratch) throw std::bad_alloc();
    std::vector<RangeResult> results(ranges.count);
    std::vector<int> writeFailed(kSmpTilesPerSide, 0);
    context.StepIt();

    int32_t status = 0;
    int failedAt = -1;
    {
        std::atomic<bool> stop{false};
        platform::OrderedWork work(ranges.count, workers, [&](int range, int worker) {
            ConvertRange(ranges.StripsBefore(range), ranges.StripsBefore(range + 1),
                         scratch[worker], trn, smp, sums, rowOffset, columnOffset, stop,
                         writeFailed.data(), results[range]);
        });
        context.StepIt();
        for (int range = 0; range < ranges.count && status == 0; ++range) {
            work.Wait(range);
            const int end = kTileSide * ranges.StripsBefore(range + 1);
            for (int r = kTileSide * ranges.StripsBefore(range); r < end; ++r) {
                if (r % 100 == 0) context.StepIt();
                if (r == results[range].unreadRow) {
                    status = kTrnTooShort;
                    *readError = results[range].readError;
                    break;
                }
                if (r == results[range].badRow) {
                    status = kSmpTextureTooLarge;
                    failedAt = r;
                    break;
                }
                const int written = r - kNewestStripRow;
                if (written >= 0 && written % kTileSide == 0 && r < kSmpSide - kTileSide &&
                    writeFailed[written / kTileSide]) {
                    status = kSmpWriteFailed;
                    *writeError = writeFailed[written / kTileSide];
                    break;
                }
            }
        }
        stop = true;
        work.Stop();
    }
    if (status == kSmpTextureTooLarge) {
        smp.Truncate(StripAt(StripsWrittenBefore(failedAt)));
        return status;
    }
    if (status == kTrnTooShort) {
        // As for a grid found short before the pass began.
        smp.Truncate(kSmpHeaderBytes);
        return status;
    }
    if (status != 0) return status;
    // The last strips' writes, which no row of the pass stands for.
    for (int j = kSmpTilesPerSide - kTileSide; j < kSmpTilesPerSide; ++j) {
        if (writeFailed[j]) {
            *writeError = writeFailed[j];
            return kSmpWriteFailed;
        }
    }
    return 0;
}

// The conversion proper, with both files open. A ".trn" whose size cannot be
// known has `trnSize` -1 and is read as it comes. A failed write's reason
// goes to `writeError`.
int32_t WriteSmp(const StepContext& context, const platform::PositionedFile& smp,
                 installation::WrittenSums& sums, const platform::PositionedFile& trn,
                 const char* trnPath, int64_t trnSize, int32_t rowOffset, int32_t columnOffset,
                 int* writeError) {
    int64_t side = 0;
    if (const int32_t status = WriteHeaderAndCheckGrid(context, smp, sums, trn, trnPath, trnSize,
                                                       rowOffset, columnOffset, &side, writeError))
        return status;
    int readError = 0;
    const int32_t status = ConvertStrips(context, smp, sums, trn, trnSize, rowOffset, columnOffset,
                                         &readError, writeError);
    if (status == kTrnTooShort)
        return GridReadFailed(context, trn, trnPath, side, TrnBytesNeeded(rowOffset, columnOffset),
                              readError);
    if (status != 0) return status;
    // A file left longer by an earlier run, or by something else, ends here.
    if (!smp.Truncate(static_cast<int64_t>(kSmpFileBytes))) {
        *writeError = errno;
        return kSmpWriteFailed;
    }
    return 0;
}

}  // namespace

int32_t CreateNewSmpFile(const StepContext& context, const char* newWorldPath,
                         const char* theatreName, int32_t rowOffset, int32_t columnOffset) {
    context.SetRange(40);
    context.SetPos(0);
    context.SetStep(1);
    STEP_LOG(context, "Step 3: Creating New Iraq.SMP file");

    char smpPath[platform::kPathSize];
    char trnPath[platform::kPathSize];
    platform::JoinPath(smpPath, {newWorldPath, theatreName, ".smp"});
    platform::JoinPath(trnPath, {RegistryInfo.F15WorldPath, RegistryInfo.F15Name, ".trn"});
    // Whatever this process knew of the file's bytes is old from here on.
    installation::ForgetWritten(smpPath);
    if (IsItsOwnInput(context, smpPath, trnPath)) return kSmpIsTheTrn;
    // Written in place: a run over an existing theatre frees no blocks.
    platform::PositionedFile smp = platform::OpenForRewriting(smpPath);
    if (!smp) return LogCannotOpen(context, smpPath, kSmpCannotCreate);
    platform::PositionedFile trn = platform::OpenForReading(trnPath);
    if (!trn) {
        smp.Truncate(0);
        return kTrnCannotOpen;
    }
    const int64_t trnSize = trn.Size();

    int32_t status;
    int writeError = 0;
    // The sums of what is written, for the completion mark: every byte of
    // the file, or no note.
    installation::WrittenSums sums;
    try {
        status = WriteSmp(context, smp, sums, trn, trnPath, trnSize, rowOffset, columnOffset,
                          &writeError);
    } catch (const std::bad_alloc&) {
        status = kSmpNoMemory;
    }
    trn.Close();
    const bool closed = smp.Close();
    if (status == kSmpWriteFailed) return LogWriteFailed(context, smpPath, writeError, status);
    if (status != 0) return status;
    if (!closed) return LogWriteFailed(context, smpPath, errno, kSmpWriteFailed);
    installation::NoteWritten(smpPath, sums.Whole(static_cast<int64_t>(kSmpFileBytes)));

    STEP_LOG(context, "Step 3 complete");
    context.SetPos(40);
    return 0;
}
