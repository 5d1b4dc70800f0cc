#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "converter/files/LandPalette.h"
#include "converter/framework/IsItsOwnInput.h"
#include "converter/terrain/TerrainSteps.h"
#include "converter/terrain/TilColors.h"
#include "installation/fingerprint.h"
#include "platform/files.h"
#include "platform/le_bytes.h"
#include "platform/ordered_work.h"
#include "platform/path_text.h"
#include "platform/positioned_file.h"
#include "platform/sync.h"

namespace {

using le::GetU16;
using le::GetU32;
using le::PutU16;

constexpr int kBlockSide = 86;
constexpr std::size_t kBlockBytes = kBlockSide * kBlockSide * 2;  // 14,792
constexpr int kBarEnd = 1876;
// The bar moves once for every 29 batches of 2880 cells read: 100 times.
constexpr int kReadStepCells = 29 * kSmpSide;
constexpr int kReadSteps = static_cast<int>((kSmpCellCount + kReadStepCells - 1) / kReadStepCells);
static_assert(kReadSteps == 100, "the reading moves the bar 100 times");
constexpr int kStripCells = kSmpTilesPerSide * kTileCells;  // 8,640

// The .smp is read in one pass, strip by strip, by workers that each take a
// few consecutive strips at a time, and every raster row is sampled from its
// strip as the strip goes by. Under Wine more than four workers are slower
// on eight cores (14 ms against 11.6 on the sample), natively not.
constexpr int kMaxWorkers = 8;
constexpr int kMaxWorkersUnderWine = 4;
constexpr int kStripsPerTask = 8;
constexpr int kTasks = (kSmpTilesPerSide + kStripsPerTask - 1) / kStripsPerTask;

struct FreeWith {
    void operator()(void* p) const { std::free(p); }
};

// One raster: D values of data per side, K blocks of 86 per side.
struct Raster {
    int data;
    int blocks;
};
constexpr Raster kC4u = {728, 9};
constexpr Raster kC2u = {1456, 17};
constexpr Raster kC1u = {2914, 34};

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

// The cell that sample `n` of D falls on, along one axis.
inline int Sample(int n, int data) { return n * (kSmpSide - 1) / (data - 1); }

// A raster filled row by row as the strips go by. Its block rows live in a
// ring of slots: a slot is taken by the first row of its block row that
// arrives, and once the block row's last row is in, the block row is written
// (the colour layer, and for the .c4u the height layer too) and its slot
// emptied for a later block row. The ring is large enough that the oldest
// strips being worked on never wait for a slot.
class RasterRows {
public:
    RasterRows(const Raster& raster, platform::PositionedFile* colour,
               platform::PositionedFile* height, int slots)
        : raster_(raster),
          rowBytes_(static_cast<std::size_t>(raster.blocks) * kBlockBytes),
          layers_(height != nullptr ? 2 : 1),
          files_{colour, height},
          rowsLeft_(raster.blocks),
          writeFailed_(raster.blocks, 0),
          writeFailedLayer_(raster.blocks, 0),
          slots_(std::min(slots, raster.blocks)),
          firstRowOfStrip_(kSmpTilesPerSide + 1),
          columnAt_(raster.data) {
        for (int I = 0; I < raster.blocks; ++I)
            rowsLeft_[I] = std::clamp(raster.data - I * kBlockSide, 0, kBlockSide);
        // calloc's fresh pages: the workers fault them in as they fill them,
        // where clearing them here kept every worker waiting.
        for (Slot& slot : slots_) {
            slot.bytes.reset(static_cast<uint8_t*>(std::calloc(layers_ * rowBytes_, 1)));
            if (!slot.bytes) throw std::bad_alloc();
        }
        // Raster row i samples cell row Sample(i); the rows of strip s are
        // those whose cell row lies in it.
        int i = 0;
        for (int s = 0; s <= kSmpTilesPerSide; ++s) {
            while (i < raster.data && Sample(i, raster.data) < s * kTileSide) ++i;
            firstRowOfStrip_[s] = i;
        }
        for (int j = 0; j < raster.data; ++j) {
            const int c = Sample(j, raster.data);
            columnAt_[j] =
                static_cast<int32_t>((c / kTileSide) * kTileBytes + (c % kTileSide) * kCellBytes);
        }
    }

    // Samples the raster rows that fall in strip `s`, whose cells are in
    // `strip`, through `textureColor`. False when the work was abandoned.
    bool TakeStrip(int s, const uint8_t* strip, const uint16_t* textureColor) {
        for (int i = firstRowOfStrip_[s]; i < firstRowOfStrip_[s + 1]; ++i) {
            const int I = i / kBlockSide;
            uint8_t* row = Acquire(I);
            if (row == nullptr) return false;
            const uint8_t* cells =
                strip + (Sample(i, raster_.data) % kTileSide) * kTileRowCellBytes;
            const std::size_t rowAt = static_cast<std::size_t>(i % kBlockSide) * kBlockSide * 2;
            for (int J = 0; J * kBlockSide < raster_.data; ++J) {
                const int j0 = J * kBlockSide;
                const int count = std::min(kBlockSide, raster_.data - j0);
                const int32_t* __restrict at = columnAt_.data() + j0;
                uint8_t* colour = row + J * kBlockBytes + rowAt;
                for (int x = 0; x < count; ++x)
                    PutU16(colour + 2 * x, textureColor[GetU16(cells + at[x] + kTextureAt)]);
                if (layers_ == 2) {
                    uint8_t* height = colour + rowBytes_;
                    for (int x = 0; x < count; ++x)
                        PutU16(height + 2 * x, GetU16(cells + at[x] + kHeightAt));
                }
            }
            RowDone(I);
        }
        return true;
    }

    // Wakes and turns away every worker waiting for a slot, for good.
    void Abandon() {
        std::lock_guard<platform::Mutex> lock(mutex_);
        abandoned_ = true;
        freed_.notify_all();
    }

    // After every strip was taken: 0 when block row I reached its files,
    // else the reason (an errno value) its write failed, with the layer.
    int WriteError(int I, int* layer) const {
        *layer = writeFailedLayer_[I];
        return writeFailed_[I];
    }

    // Ends layer `l`'s file at the raster's size and closes it (closed
    // either way); 0, or the reason it failed.
    int Finish(int l) {
        const int64_t size = static_cast<int64_t>(raster_.blocks) * static_cast<int64_t>(rowBytes_);
        int error = files_[l]->Truncate(size) ? 0 : errno;
        if (!files_[l]->Close() && error == 0) error = errno != 0 ? errno : EIO;
        return error;
    }

    // Layer `l`'s file as its block rows' writes made it, once Finish has
    // ended it: unknown unless they covered all of it.
    installation::Fingerprint Written(int l) const {
        return sums_[l].Whole(static_cast<int64_t>(raster_.blocks) *
                              static_cast<int64_t>(rowBytes_));
    }

private:
    struct Slot {
        int owner = -1;  // the block row it holds, -1 when empty (all zero)
        std::unique_ptr<uint8_t[], FreeWith> bytes;
    };

    uint8_t* Acquire(int I) {
        Slot& slot = slots_[I % slots_.size()];
        std::unique_lock<platform::Mutex> lock(mutex_);
        freed_.wait(lock, [&] { return abandoned_ || slot.owner == -1 || slot.owner == I; });
        if (abandoned_) return nullptr;
        slot.owner = I;
        return slot.bytes.get();
    }

    void RowDone(int I) {
        Slot& slot = slots_[I % slots_.size()];
        {
            std::lock_guard<platform::Mutex> lock(mutex_);
            if (--rowsLeft_[I] != 0) return;
        }
        // The last row of the block row: no one else touches the slot now.
        const int64_t at = static_cast<int64_t>(I) * static_cast<int64_t>(rowBytes_);
        for (int l = 0; l < layers_ && writeFailed_[I] == 0; ++l)
            if (files_[l]->WriteAt(at, slot.bytes.get() + l * rowBytes_, rowBytes_)) {
                sums_[l].Add(at, slot.bytes.get() + l * rowBytes_, rowBytes_);
            } else {
                writeFailed_[I] = errno != 0 ? errno : EIO;
                writeFailedLayer_[I] = l;
            }
        std::memset(slot.bytes.get(), 0, layers_ * rowBytes_);
        std::lock_guard<platform::Mutex> lock(mutex_);
        slot.owner = -1;
        freed_.notify_all();
    }

    const Raster raster_;
    const std::size_t rowBytes_;  // one block row of one layer
    const int layers_;
    platform::PositionedFile* files_[2];
    installation::WrittenSums sums_[2];  // what each layer's writes put in its file
    std::vector<int> rowsLeft_;          // guarded by mutex_
    // Each entry set by the worker that wrote the block row.
    std::vector<int> writeFailed_;
    std::vector<int> writeFailedLayer_;
    std::vector<Slot> slots_;
    std::vector<int> firstRowOfStrip_;
    std::vector<int32_t> columnAt_;  // sample j's byte offset in a cell row of a strip
    bool abandoned_ = false;
    platform::Mutex mutex_;
    platform::ConditionVariable freed_;
};

// What a task found: the first cell, counted in file order, whose texture
// has no TilColors entry, or the first cell of the first strip it could not
// read whole, with errno 0 where the file ended and else the reason.
struct TaskResult {
    int64_t badCell = -1;
    int64_t unreadCell = -1;
    int readError = 0;

    int64_t FailedCell() const { return badCell >= 0 ? badCell : unreadCell; }
};

// Reads strips [first, end) of the .smp, checks their textures and hands
// them to the rasters. After a bad texture or a short read anywhere the
// step fails, so the rasters are no longer filled, but the strips are still
// read and checked: the failure is reported at the first one in file order.
void TakeStrips(int first, int end, const platform::PositionedFile& smp, uint8_t* strip,
                const uint16_t* textureColor, RasterRows* const* rasters, int rasterCount,
                std::atomic<bool>& failed, TaskResult& result) {
    for (int s = first; s < end; ++s) {
        const int64_t at =
            static_cast<int64_t>(kSmpHeaderBytes) + static_cast<int64_t>(s) * kStripBytes;
        if (smp.ReadAt(at, strip, kStripBytes) != kStripBytes) {
            result.readError = errno;
            result.unreadCell = static_cast<int64_t>(s) * kStripCells;
            failed = true;
            for (int r = 0; r < rasterCount; ++r) rasters[r]->Abandon();
            return;
        }
        // A texture of kTextureCount or more carries into bit 16 of its sum.
        uint32_t over = 0;
        for (int k = 0; k < kStripCells; ++k)
            over |=
                (GetU32(strip + k * kCellBytes + kTextureAt) & 0xFFFF) + (0x10000u - kTextureCount);
        if (over >> 16 != 0) {
            for (int k = 0; k < kStripCells; ++k)
                if (GetU16(strip + k * kCellBytes + kTextureAt) >= kTextureCount) {
                    result.badCell = static_cast<int64_t>(s) * kStripCells + k;
                    break;
                }
            failed = true;
            for (int r = 0; r < rasterCount; ++r) rasters[r]->Abandon();
            return;
        }
        if (failed) continue;
        for (int r = 0; r < rasterCount; ++r)
            if (!rasters[r]->TakeStrip(s, strip, textureColor)) break;
    }
}

// The bar steps of one raster's block walk, with the point at which a block
// row that did not reach its file fails the step: 0, or the reason, with the
// layer whose file it was.
int StepThrough(const StepContext& context, const Raster& raster, const RasterRows& rows,
                int* layer) {
    for (int I = 0; I < raster.blocks; ++I) {
        for (int J = 0; J < raster.blocks; ++J) context.StepIt();
        if (const int error = rows.WriteError(I, layer)) return error;
    }
    return 0;
}

// The four rasters, each opened for rewriting with its blocks reserved, after
// the check that none of them is the .smp the step reads. 0, or the step's
// code, with the rasters opened before a failing one left empty.
struct Outputs {
    platform::PositionedFile file[kOutputs];
    char path[kOutputs][platform::kPathSize];

    void Empty(int count) {
        for (int o = 0; o < count; ++o) file[o].Truncate(0);
    }
};

int32_t OpenOutputs(const StepContext& context, const char* newWorldPath, const char* theatreName,
                    const char* smpPath, Outputs& out) {
    // Every raster is checked before the first is opened for writing.
    for (int o = 0; o < kOutputs; ++o) {
        platform::JoinPath(out.path[o], {newWorldPath, theatreName, kOutput[o].extension});
        if (IsItsOwnInput(context, out.path[o], smpPath)) return kCxuIsTheSmp;
    }
    // Written in place (a run over an existing theatre frees no blocks).
    for (int o = 0; o < kOutputs; ++o) {
        out.file[o] = platform::OpenForRewriting(out.path[o]);
        if (!out.file[o]) {
            LogCannotOpen(context, out.path[o], kOutput[o].cannotCreate);
            out.Empty(o);
            return kOutput[o].cannotCreate;
        }
    }
    for (int o = 0; o < kOutputs; ++o) {
        const Raster& raster = o == kOutC4u || o == kOutH4u ? kC4u : o == kOutC2u ? kC2u : kC1u;
        out.file[o].Reserve(static_cast<int64_t>(raster.blocks) * raster.blocks *
                            static_cast<int64_t>(kBlockBytes));
    }
    return 0;
}

// The ring of a raster holds the block rows the strips in work can reach,
// with one to spare.
int RingSlots(const Raster& raster, int workers) {
    const int cellRowsInWork = (workers + 1) * kStripsPerTask * kTileSide;
    const int cellRowsPerBlockRow = kBlockSide * (kSmpSide - 1) / (raster.data - 1);
    return 2 + (cellRowsInWork + cellRowsPerBlockRow - 1) / cellRowsPerBlockRow;
}

// The workers' pass over the .smp, filling the three rasters; the reading's
// bar steps, each once the cells it stands for are checked. 0, or the
// step's code, reported at the step the first failing cell falls in: a
// cell that names a texture with no colour, or a strip that could not be
// read whole, with errno in `readError` (0 where the file ended).
int32_t ReadSmp(const StepContext& context, const platform::PositionedFile& smp,
                RasterRows* const* rasters, int workers, int* readError) {
    // Each strip is read whole before it is looked at, so the buffers need no
    // clearing first.
    std::unique_ptr<uint8_t[]> strips(new uint8_t[workers * kStripBytes]);
    std::vector<TaskResult> results(kTasks);
    // A texture's colour, through its palette index.
    uint16_t textureColor[kTextureCount];
    for (int t = 0; t < kTextureCount; ++t) textureColor[t] = LandPalette565[TilColors[t]];

    const TaskResult* failure = nullptr;
    std::atomic<bool> failed{false};
    platform::OrderedWork work(kTasks, workers, [&](int task, int worker) {
        TakeStrips(task * kStripsPerTask, std::min(kSmpTilesPerSide, (task + 1) * kStripsPerTask),
                   smp, strips.get() + worker * kStripBytes, textureColor, rasters, 3, failed,
                   results[task]);
    });
    int waited = 0;
    for (int step = 0; step < kReadSteps; ++step) {
        const int64_t end =
            std::min<int64_t>(static_cast<int64_t>(step + 1) * kReadStepCells, kSmpCellCount);
        const int lastTask = static_cast<int>((end - 1) / kStripCells) / kStripsPerTask;
        for (; waited <= lastTask; ++waited) work.Wait(waited);
        context.StepIt();
        for (int t = 0; t < waited && failure == nullptr; ++t)
            if (results[t].FailedCell() >= 0 && results[t].FailedCell() < end)
                failure = &results[t];
        if (failure != nullptr) break;
    }
    if (failure != nullptr) {
        for (int r = 0; r < 3; ++r) rasters[r]->Abandon();
        work.Stop();
    }
    for (; waited < kTasks && failure == nullptr; ++waited) work.Wait(waited);
    if (failure == nullptr) return 0;
    if (failure->badCell >= 0) return kCxuTextureTooLarge;
    *readError = failure->readError;
    return kCxuSmpReadFailed;
}

// The block walks of the three rasters, in the order the log tells them, and
// their files ended and closed. 0, or kCxuWriteFailed after the line that
// names the file.
int32_t WriteRasters(const StepContext& context, RasterRows& c4u, RasterRows& c2u, RasterRows& c1u,
                     const Outputs& out) {
    // Names the raster a write failed on, with the system's reason.
    const auto failed = [&](int o, int error) {
        return LogWriteFailed(context, out.path[o], error, kCxuWriteFailed);
    };
    int layer = 0;
    STEP_LOG(context, "  - Creating .c4u and .h4u files");
    if (const int error = StepThrough(context, kC4u, c4u, &layer))
        return failed(layer == 0 ? kOutC4u : kOutH4u, error);
    // Both are closed, even when the .c4u's close failed.
    const int c4uClosed = c4u.Finish(0);
    const int h4uClosed = c4u.Finish(1);
    if (c4uClosed != 0) failed(kOutC4u, c4uClosed);
    if (h4uClosed != 0) failed(kOutH4u, h4uClosed);
    if (c4uClosed != 0 || h4uClosed != 0) return kCxuWriteFailed;

    STEP_LOG(context, "  - Creating .c2u file");
    if (const int error = StepThrough(context, kC2u, c2u, &layer)) return failed(kOutC2u, error);
    if (const int error = c2u.Finish(0)) return failed(kOutC2u, error);

    STEP_LOG(context, "  - Creating .c1u file");
    if (const int error = StepThrough(context, kC1u, c1u, &layer)) return failed(kOutC1u, error);
    if (const int error = c1u.Finish(0)) return failed(kOutC1u, error);
    return 0;
}

// A read of the .smp that fell short, with errno `error` (0 where the file
// ended): says the file's size where it ends before its last cell, else
// the system's reason.
int32_t SmpReadFailed(const StepContext& context, const platform::PositionedFile& smp,
                      const char* smpPath, int error) {
    const int64_t size = smp.Size();
    if (error == 0 && size >= 0 && size < static_cast<int64_t>(kSmpFileBytes)) {
        STEP_LOG(context, "  %s holds %lld bytes; its cells need %lld", smpPath,
                 static_cast<long long>(size), static_cast<long long>(kSmpFileBytes));
        return kCxuSmpReadFailed;
    }
    return LogReadFailed(context, smpPath, error, kCxuSmpReadFailed);
}

int32_t Build(const StepContext& context, const char* newWorldPath, const char* theatreName) {
    context.SetRange(kBarEnd);
    context.SetPos(0);
    context.SetStep(1);
    STEP_LOG(context, "Step 7: Building CxU Files and sdefmape.bmp");

    char smpPath[platform::kPathSize];
    platform::JoinPath(smpPath, {newWorldPath, theatreName, ".smp"});
    platform::PositionedFile smp = platform::OpenForReading(smpPath);
    if (!smp) return kCxuSmpCannotOpen;

    Outputs out;
    // Whatever this process knew of the rasters' bytes is old from here on.
    for (int o = 0; o < kOutputs; ++o) {
        char path[platform::kPathSize];
        platform::JoinPath(path, {newWorldPath, theatreName, kOutput[o].extension});
        installation::ForgetWritten(path);
    }
    if (const int32_t status = OpenOutputs(context, newWorldPath, theatreName, smpPath, out))
        return status;

    const int workers =
        platform::WorkerCount(platform::WorkerLimit(kMaxWorkers, kMaxWorkersUnderWine));
    RasterRows c4u(kC4u, &out.file[kOutC4u], &out.file[kOutH4u], RingSlots(kC4u, workers));
    RasterRows c2u(kC2u, &out.file[kOutC2u], nullptr, RingSlots(kC2u, workers));
    RasterRows c1u(kC1u, &out.file[kOutC1u], nullptr, RingSlots(kC1u, workers));
    RasterRows* const rasters[] = {&c4u, &c2u, &c1u};
    STEP_LOG(context, "  - Reading smp data");
    int readError = 0;
    if (const int32_t status = ReadSmp(context, smp, rasters, workers, &readError)) {
        // A failure before the first write leaves every raster empty.
        out.Empty(kOutputs);
        if (status == kCxuSmpReadFailed) return SmpReadFailed(context, smp, smpPath, readError);
        return status;
    }
    if (const int32_t status = WriteRasters(context, c4u, c2u, c1u, out)) return status;
    installation::NoteWritten(out.path[kOutC4u], c4u.Written(0));
    installation::NoteWritten(out.path[kOutH4u], c4u.Written(1));
    installation::NoteWritten(out.path[kOutC2u], c2u.Written(0));
    installation::NoteWritten(out.path[kOutC1u], c1u.Written(0));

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
