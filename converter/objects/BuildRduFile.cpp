// Step 9: the new theatre's road file, cut out of JF15's road catalogue and
// written block by block, a block row per write.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "catalogue/CCat.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/objects/RoadFile.h"
#include "converter/objects/Stream.h"
#include "converter/shell/PathBuffer.h"
#include "platform/files.h"

namespace {

using namespace road_file;

constexpr int32_t kCannotOpenCatalogue = -901;
constexpr int32_t kCannotCreate = -902;
constexpr int32_t kBadRowOffset = -903;
constexpr int32_t kBadColumnOffset = -904;
constexpr int32_t kBadEntry = -905;
constexpr int32_t kWriteFailed = -906;
constexpr int32_t kNoMemory = -907;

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

class RoadWriter {
public:
    RoadWriter(CCat& catalogue, int32_t rowOffset, int32_t columnOffset) : catalogue_(catalogue) {
        for (int r = 0; r < kMapCells; ++r) {
            rows_[r] = SourceOf(r, rowOffset);
            columns_[r] = SourceOf(r, columnOffset);
        }
    }

    // Fills block (a, b) into `out` (kBlockBytes), cell by cell in file order.
    bool FillBlock(int a, int b, uint8_t* out) {
        for (int j = 0; j < kTileCells; ++j) {
            const int r = kTileCells * a + j;
            for (int m = 0; m < kTileCells; ++m, out += kCellBytes) {
                const int c = kTileCells * b + m;
                if (r >= kMapCells || c >= kMapCells) {
                    out[0] = out[1] = 0;
                    continue;
                }
                const int entry = rows_[r].tile * kCatalogueTiles + columns_[c].tile;
                const int cell = rows_[r].cell * kTileCells + columns_[c].cell;
                TileSlot& slot = cache_[entry];
                if (slot.data == nullptr && !Load(entry, slot)) return false;
                const uint8_t* value = static_cast<const uint8_t*>(slot.data) + kCellBytes * cell;
                out[0] = value[0];
                out[1] = value[1];
                if (cell == kLastCell) {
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
    SourceLine columns_[kMapCells];
    TileSlot cache_[kCatalogueEntries];  // TileCache
};

int32_t WriteBlocks(const StepContext& context, CCat& catalogue, std::FILE* out,
                    int32_t rowOffset, int32_t columnOffset) {
    std::vector<uint8_t> blockRow(kBlockRowBytes);
    std::unique_ptr<RoadWriter> writer(new RoadWriter(catalogue, rowOffset, columnOffset));
    for (int a = 0; a < kBlocks; ++a) {
        for (int b = 0; b < kBlocks; ++b) {
            context.StepIt();
            if (!writer->FillBlock(a, b, blockRow.data() + b * kBlockBytes)) return kBadEntry;
        }
        if (std::fwrite(blockRow.data(), 1, blockRow.size(), out) != blockRow.size())
            return kWriteFailed;
    }
    return 0;
}

int32_t Build(const StepContext& context, CCat& catalogue, const char* newWorldPath,
              const char* theatreName, int32_t rowOffset, int32_t columnOffset) {
    context.SetRange(kBlocks * kBlocks);
    context.SetPos(0);
    context.SetStep(1);
    STEP_LOG(context, "Step 9: Building roads");

    PathBuffer cataloguePath;
    PathBuffer newPath;
    JoinPath(cataloguePath, {RegistryInfo.F15WorldPath, RegistryInfo.F15Name, ".rdz"});
    JoinPath(newPath, {newWorldPath, theatreName, ".rdu"});

    if (catalogue.Open(cataloguePath) == 0) return kCannotOpenCatalogue;
    catalogue.GetFileCount();
    Stream out(platform::OpenStream(newPath, "wb"));
    if (!out) return kCannotCreate;
    if (rowOffset < 0 || rowOffset > kMaxOffset) return kBadRowOffset;
    if (columnOffset < 0 || columnOffset > kMaxOffset) return kBadColumnOffset;

    const int32_t status = WriteBlocks(context, catalogue, out.get(), rowOffset, columnOffset);
    if (status != 0) return status;
    catalogue.Close();
    if (!out.Close()) return kWriteFailed;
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
        return kNoMemory;
    }
}
