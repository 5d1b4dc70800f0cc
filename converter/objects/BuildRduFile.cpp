// Step 9: the new theatre's road file, cut out of JF15's road catalogue and
// written block by block, a block row per write.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "catalogue/CCat.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/objects/RoadFile.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/stream.h"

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

int32_t WriteBlocks(const StepContext& context, CCat& catalogue, std::FILE* out, int32_t rowOffset,
                    int32_t columnOffset) {
    std::vector<uint8_t> blockRow(kBlockRowBytes);
    std::unique_ptr<RoadWriter> writer(new RoadWriter(catalogue, rowOffset, columnOffset));
    for (int a = 0; a < kBlocks; ++a) {
        for (int b = 0; b < kBlocks; ++b) {
            context.StepIt();
            if (!writer->FillBlock(a, b, blockRow.data() + b * kBlockBytes)) return kRduBadEntry;
        }
        if (std::fwrite(blockRow.data(), 1, blockRow.size(), out) != blockRow.size())
            return kRduWriteFailed;
    }
    return 0;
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
    if (platform::SameFile(newPath, cataloguePath)) {
        STEP_LOG(context, "  %s is the same file as %s, which this step reads", newPath,
                 cataloguePath);
        return kRduIsTheRdz;
    }
    platform::Stream out(platform::OpenStream(newPath, "wb"));
    if (!out) return kRduCannotCreate;
    if (rowOffset < 0 || rowOffset > kMaxOffset) return kRduRowOffsetOutside;
    if (columnOffset < 0 || columnOffset > kMaxOffset) return kRduColumnOffsetOutside;

    const int32_t status = WriteBlocks(context, catalogue, out.get(), rowOffset, columnOffset);
    if (status == kRduWriteFailed) return LogWriteFailed(context, newPath, errno, status);
    if (status != 0) return status;
    catalogue.Close();
    if (!out.Close()) return LogWriteFailed(context, newPath, errno, kRduWriteFailed);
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
