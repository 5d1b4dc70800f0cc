// Step 9: the new theatre's road file, cut out of JF15's road catalogue and
// written block row by block row, each at its place.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "catalogue/CCat.h"
#include "converter/framework/IsItsOwnInput.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/objects/RoadFile.h"
#include "installation/fingerprint.h"
#include "platform/files.h"
#include "platform/ordered_work.h"
#include "platform/path_text.h"
#include "platform/positioned_file.h"

namespace {

using namespace road_file;

// One slot per catalogue entry: what LoadFile gave, empty (null) until the
// entry's first use and again after its release.
struct TileSlot {
    void* data = nullptr;
    unsigned long size = 0;
};

// Where output row (or column) r of block row (or column) a comes from in
// the catalogue: its tile and the row (or column) inside the tile.
struct SourceLine {
    int tile;
    int cell;
};

// U = r - a + offset + (offset + r) / 86, with a = r / 86.
SourceLine SourceOf(int r, int32_t offset) {
    const int u = r - r / kTileCells + offset + (offset + r) / kTileCells;
    return {u / kTileCells, u % kTileCells};
}

// A stretch of one block row's cells whose sources lie side by side in one
// tile row, or that lie in the zero border (tileColumn -1).
struct ColumnRun {
    int start;  // first column inside the block
    int length;
    int tileColumn;
    int cellColumn;  // source column inside the tile of the first cell
};

class RoadWriter {
public:
    RoadWriter(CCat& catalogue, int32_t rowOffset, int32_t columnOffset) : catalogue_(catalogue) {
        for (int r = 0; r < kMapCells; ++r) rows_[r] = SourceOf(r, rowOffset);
        for (int b = 0; b < kBlocks; ++b) {
            for (int m = 0; m < kTileCells; ++m) {
                const int c = kTileCells * b + m;
                const SourceLine s = c < kMapCells ? SourceOf(c, columnOffset) : SourceLine{-1, 0};
                std::vector<ColumnRun>& runs = runs_[b];
                const bool extends =
                    !runs.empty() && runs.back().tileColumn == s.tile &&
                    (s.tile < 0 || runs.back().cellColumn + runs.back().length == s.cell);
                if (extends) {
                    ++runs.back().length;
                } else {
                    runs.push_back({m, 1, s.tile, s.cell});
                }
            }
        }
    }

    // Fills block (a, b) into `out` (kBlockBytes) in file order: the cells of
    // a run come from consecutive cells of one entry, and an entry is released
    // right after its last cell (7395, which always ends a run).
    bool FillBlock(int a, int b, uint8_t* out) {
        for (int j = 0; j < kTileCells; ++j, out += kTileCells * kCellBytes) {
            const int r = kTileCells * a + j;
            if (r >= kMapCells) {
                std::memset(out, 0, kTileCells * kCellBytes);
                continue;
            }
            for (const ColumnRun& run : runs_[b]) {
                uint8_t* to = out + run.start * kCellBytes;
                if (run.tileColumn < 0) {
                    std::memset(to, 0, static_cast<std::size_t>(run.length) * kCellBytes);
                    continue;
                }
                const int entry = rows_[r].tile * kCatalogueTiles + run.tileColumn;
                const int cell = rows_[r].cell * kTileCells + run.cellColumn;
                TileSlot& slot = cache_[entry];
                if (slot.data == nullptr && !Load(entry, slot)) return false;
                std::memcpy(to, static_cast<const uint8_t*>(slot.data) + kCellBytes * cell,
                            static_cast<std::size_t>(run.length) * kCellBytes);
                if (cell + run.length - 1 == kLastCell) {
                    catalogue_.FreeFile(entry);
                    slot = TileSlot{};
                }
            }
        }
        return true;
    }

    // Releases every entry still held: one whose last cell lies in a block
    // row that another worker fills is not needed here again.
    void ReleaseAll() {
        for (int entry = 0; entry < kCatalogueEntries; ++entry)
            if (cache_[entry].data != nullptr) {
                catalogue_.FreeFile(entry);
                cache_[entry] = TileSlot{};
            }
    }

private:
    // An entry that cannot be loaded or is too short for a tile fails the step.
    bool Load(int entry, TileSlot& slot) {
        const int loaded = catalogue_.LoadFile(entry, &slot.data, &slot.size);
        if (loaded != 0 && slot.data != nullptr && slot.size >= kTileBytes) return true;
        if (slot.data != nullptr) catalogue_.FreeFile(entry);
        slot = TileSlot{};
        return false;
    }

    CCat& catalogue_;
    SourceLine rows_[kMapCells];
    std::vector<ColumnRun> runs_[kBlocks];
    TileSlot cache_[kCatalogueEntries];  // TileCache
};

// The block rows are filled by up to this many workers, each with its own
// catalogue (a CCat reads through its own file) and its own block row. Under
// Wine the step is slower on eight workers than on two (16 ms against 11 on
// the sample) and fastest on three; natively eight are a little faster.
constexpr int kMaxWorkers = 8;
constexpr int kMaxWorkersUnderWine = 3;

// What the filling of a block row ended with.
struct BlockRowResult {
    int badBlock = -1;   // the block whose entry cannot be loaded or is no tile
    int writeError = 0;  // the reason its write failed (an errno value)
};

struct Worker {
    CCat* catalogue;
    std::unique_ptr<RoadWriter> writer;
    std::vector<uint8_t> blockRow;
};

// Fills and writes block rows [first, end); stops at the first bad entry.
// An entry whose last cell lies beyond the range is released at its end: it
// is not needed here again.
void FillBlockRows(int first, int end, Worker& worker, const platform::PositionedFile& out,
                   installation::WrittenSums& sums, BlockRowResult* results) {
    for (int a = first; a < end; ++a) {
        BlockRowResult& result = results[a];
        for (int b = 0; b < kBlocks && result.badBlock < 0; ++b)
            if (!worker.writer->FillBlock(a, b, worker.blockRow.data() + b * kBlockBytes))
                result.badBlock = b;
        if (result.badBlock >= 0) break;
        const int64_t at = static_cast<int64_t>(a) * static_cast<int64_t>(kBlockRowBytes);
        if (out.WriteAt(at, worker.blockRow.data(), kBlockRowBytes))
            sums.Add(at, worker.blockRow.data(), kBlockRowBytes);
        else
            result.writeError = errno != 0 ? errno : EIO;
    }
    worker.writer->ReleaseAll();
}

// Fills and writes the block rows on workers; the bar, and the point at which
// a bad entry or a failed write stops the step, block by block on the calling
// thread, as one pass meets them.
int32_t WriteBlocks(const StepContext& context, CCat& catalogue, const char* cataloguePath,
                    const platform::PositionedFile& out, installation::WrittenSums& sums,
                    int32_t rowOffset, int32_t columnOffset, int* writeError) {
    // The first worker uses the step's own catalogue; one that cannot be
    // opened again is done without.
    const int wanted =
        platform::WorkerCount(platform::WorkerLimit(kMaxWorkers, kMaxWorkersUnderWine));
    std::vector<std::unique_ptr<CCat>> extra;
    std::vector<Worker> workers;
    workers.push_back({&catalogue, nullptr, {}});
    std::vector<char> path(cataloguePath, cataloguePath + std::strlen(cataloguePath) + 1);
    for (int w = 1; w < wanted; ++w) {
        std::unique_ptr<CCat> more(new CCat);
        if (more->Open(path.data()) == 0) break;
        workers.push_back({more.get(), nullptr, {}});
        extra.push_back(std::move(more));
    }
    for (Worker& w : workers) {
        w.writer.reset(new RoadWriter(*w.catalogue, rowOffset, columnOffset));
        w.blockRow.resize(kBlockRowBytes);
    }
    std::vector<BlockRowResult> results(kBlocks);
    // One range of block rows for each worker: an entry that two ranges
    // share is loaded by both.
    const int ranges = static_cast<int>(workers.size());
    auto firstOf = [&](int range) { return range * kBlocks / ranges; };

    int32_t status = 0;
    {
        platform::OrderedWork work(ranges, ranges, [&](int range, int w) {
            FillBlockRows(firstOf(range), firstOf(range + 1), workers[w], out, sums,
                          results.data());
        });
        for (int a = 0; a < kBlocks && status == 0; ++a) {
            for (int range = 0; range < ranges; ++range)
                if (a == firstOf(range)) work.Wait(range);
            for (int b = 0; b < kBlocks; ++b) {
                context.StepIt();
                if (b == results[a].badBlock) {
                    status = kRduBadEntry;
                    break;
                }
            }
            if (status == 0 && results[a].writeError != 0) {
                *writeError = results[a].writeError;
                status = kRduWriteFailed;
            }
        }
        work.Stop();
    }
    for (std::unique_ptr<CCat>& more : extra) more->Close();
    return status;
}

int32_t Build(const StepContext& context, CCat& catalogue, const char* newWorldPath,
              const char* theatreName, int32_t rowOffset, int32_t columnOffset) {
    context.SetRange(kBlocks * kBlocks);
    context.SetPos(0);
    context.SetStep(1);
    STEP_LOG(context, "Step 9: Building roads");

    char cataloguePath[platform::kPathSize];
    char newPath[platform::kPathSize];
    platform::JoinPath(cataloguePath, {RegistryInfo.F15WorldPath, RegistryInfo.F15Name, ".rdz"});
    platform::JoinPath(newPath, {newWorldPath, theatreName, ".rdu"});

    if (catalogue.Open(cataloguePath) == 0) return kRdzCannotOpen;
    // The count is not needed (entries are found by their tile numbers); the
    // call stays so that the catalogue library sees the calls it always has.
    (void)catalogue.GetFileCount();
    // Whatever this process knew of the file's bytes is old from here on.
    installation::ForgetWritten(newPath);
    if (IsItsOwnInput(context, newPath, cataloguePath)) return kRduIsTheRdz;
    // Written in place: a run over an existing theatre frees no blocks.
    platform::PositionedFile out = platform::OpenForRewriting(newPath);
    if (!out) return LogCannotOpen(context, newPath, kRduCannotCreate);
    // A step that fails before its first write leaves its output created and
    // empty, whatever an earlier run had left in it.
    if (rowOffset < 0 || rowOffset > kMaxOffset) {
        out.Truncate(0);
        return kRduRowOffsetOutside;
    }
    if (columnOffset < 0 || columnOffset > kMaxOffset) {
        out.Truncate(0);
        return kRduColumnOffsetOutside;
    }

    out.Reserve(static_cast<int64_t>(kFileBytes));
    int writeError = 0;
    // The sums of what is written, for the completion mark.
    installation::WrittenSums sums;
    const int32_t status = WriteBlocks(context, catalogue, cataloguePath, out, sums, rowOffset,
                                       columnOffset, &writeError);
    if (status == kRduWriteFailed) return LogWriteFailed(context, newPath, writeError, status);
    if (status != 0) return status;
    catalogue.Close();
    if (!out.Truncate(static_cast<int64_t>(kFileBytes)))
        return LogWriteFailed(context, newPath, errno, kRduWriteFailed);
    if (!out.Close()) return LogWriteFailed(context, newPath, errno, kRduWriteFailed);
    installation::NoteWritten(newPath, sums.Whole(static_cast<int64_t>(kFileBytes)));
    STEP_LOG(context, "Step 9 complete");
    return 0;
}

}  // namespace

int32_t BuildRduFile(const StepContext& context, const char* newWorldPath, const char* theatreName,
                     int32_t rowOffset, int32_t columnOffset) {
    CCat catalogue;
    try {
        return Build(context, catalogue, newWorldPath, theatreName, rowOffset, columnOffset);
    } catch (const std::bad_alloc&) {
        return kRduNoMemory;
    }
}
