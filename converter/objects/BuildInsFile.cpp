// Step 8: the new theatre's object-instance file. The first pass moves each
// placement into the new map's frame, filters and renumbers the records; the
// link pass then gives each record the Id of the next record of its size.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <vector>

#include "converter/framework/IsItsOwnInput.h"
#include "converter/framework/Theatre.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/InstanceRecord.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/objects/ThinningTable.h"
#include "platform/files.h"
#include "platform/le_bytes.h"
#include "platform/path_text.h"
#include "platform/stream.h"

namespace {

using namespace instance_record;
using le::GetF64;
using le::GetU32;
using le::PutF64;
using le::PutU32;

constexpr int kBarEnd = 40;
constexpr int kBarAfterFirstPass = 20;
constexpr std::size_t kLinkChunkBytes = std::size_t{1} << 20;

// The size word of every record written, by its place n from 1; slot 0 is
// unused. Sizes are 82 or 110, so a byte holds each.
using SizeList = std::vector<uint8_t>;

bool IsKnownSize(uint32_t size) {
    return std::find(std::begin(kKnownSizes), std::end(kKnownSizes), size) != std::end(kKnownSizes);
}

// Shifts the coordinate at `at` in place and gives the shifted value.
double ShiftField(uint8_t* record, std::size_t at, double shift) {
    const double shifted = GetF64(record + at) - shift;
    PutF64(record + at, shifted);
    return shifted;
}

bool InMap(double v) { return v >= kMapLow && v <= kMapHigh; }

bool InExclusionArea(double column, double row) {
    for (const ExclusionArea& a : kExclusionAreas)
        if (column > a.columnLow && column < a.columnHigh && row > a.rowLow && row < a.rowHigh)
            return true;
    return false;
}

struct Shifts {
    double column;
    double row;
};

class Thinning {
public:
    // Counts the record's type; true when this record is the one dropped.
    bool Drops(int32_t typeNumber) {
        for (int i = 0; i < kThinningRows; ++i) {
            if (ThinningTable[i].typeNumber != typeNumber) continue;
            if (counters_[i] == ThinningTable[i].limit) {
                counters_[i] = 0;
                return true;
            }
            ++counters_[i];
        }
        return false;
    }

private:
    int32_t counters_[kThinningRows] = {};
};

bool KeepShortRecord(uint8_t* record, const Shifts& shifts, Thinning& thinning) {
    const double column = ShiftField(record, kColumnPos, shifts.column);
    const double row = ShiftField(record, kRowPos, shifts.row);
    bool keep = InMap(column) && InMap(row) && !InExclusionArea(column, row);
    // Every 82-byte record counts for its type, kept or not.
    if (thinning.Drops(static_cast<int32_t>(GetU32(record + kTypeNumber)))) keep = false;
    return keep;
}

bool KeepLongRecord(uint8_t* record, const Shifts& shifts) {
    bool keep = true;
    for (std::size_t at : {kColumnPos, kColumnPos2, kColumnPos3})
        keep = InMap(ShiftField(record, at, shifts.column)) && keep;
    for (std::size_t at : {kRowPos, kRowPos2, kRowPos3})
        keep = InMap(ShiftField(record, at, shifts.row)) && keep;
    return keep;
}

bool WriteAll(std::FILE* file, const void* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

// A read of the source that fell short: kInsTruncatedRecord, with the
// reason in `readError` (an errno value) where a read failed, else 0.
int32_t ShortRead(std::FILE* source, int* readError) {
    *readError = std::ferror(source) ? (errno != 0 ? errno : EIO) : 0;
    return kInsTruncatedRecord;
}

// Copies the kept records, renumbered and chained, and ends the list. The
// source may end between records without the end marker; one that ends
// inside a record or its size word, or cannot be read, fails (ShortRead).
int32_t FirstPass(std::FILE* source, std::FILE* out, const Shifts& shifts, SizeList& sizes,
                  int* readError) {
    Thinning thinning;
    uint8_t word[kSizeWordBytes];
    uint8_t record[kLargestRecord];
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(word, 1, sizeof word, source);
        if (got == 0 && !std::ferror(source)) break;
        if (got != sizeof word) return ShortRead(source, readError);
        const uint32_t size = GetU32(word);
        if (size == kEndOfList) break;
        if (!IsKnownSize(size)) return kInsUnknownSize;
        errno = 0;
        if (std::fread(record, 1, size, source) != size) return ShortRead(source, readError);
        bool keep = false;
        if (size == kShortRecord) keep = KeepShortRecord(record, shifts, thinning);
        if (size == kLongRecord) keep = KeepLongRecord(record, shifts);
        if (!keep) continue;
        const uint32_t n = static_cast<uint32_t>(sizes.size());
        PutU32(record + kId, 2 * n);
        PutU32(record + kNextId, 2 * n + 2);
        if (!WriteAll(out, word, sizeof word) || !WriteAll(out, record, size))
            return kInsWriteFailed;
        sizes.push_back(static_cast<uint8_t>(size));
    }
    const uint8_t end[kSizeWordBytes] = {};
    return WriteAll(out, end, sizeof end) ? 0 : kInsWriteFailed;
}

// One 4- or 8-byte change of the link pass, at a byte offset of the file.
struct LinkPatch {
    uint64_t at;
    uint8_t bytes[8];
    std::size_t length;
};

// The Id of the next record of the same size, for each record, found in one
// backward pass: links[i] for record i, 0 when no later record has its size.
std::vector<uint32_t> SameSizeLinks(const SizeList& sizes) {
    std::vector<uint32_t> links(sizes.size(), 0);
    uint32_t nextOfSize[256] = {};
    for (std::size_t i = sizes.size() - 1; i >= 1; --i) {
        links[i] = nextOfSize[sizes[i]];
        nextOfSize[sizes[i]] = static_cast<uint32_t>(2 * i);
    }
    return links;
}

// Walks the file a large block at a time, writing NextSameSizeId into every
// record and zeroing the last record's NextId and NextSameSizeId.
int32_t LinkPass(std::FILE* file, const SizeList& sizes) {
    const std::size_t n = sizes.size() - 1;
    if (n == 0) return 0;
    const std::vector<uint32_t> links = SameSizeLinks(sizes);
    uint64_t end = 0;
    for (std::size_t i = 1; i <= n; ++i) end += kSizeWordBytes + sizes[i];

    auto patchOf = [&](std::size_t i, uint64_t recordAt) {
        LinkPatch p{};
        if (i < n) {
            p.at = recordAt + kSizeWordBytes + kNextSameSizeId;
            PutU32(p.bytes, links[i]);
            p.length = 4;
        } else {
            p.at = recordAt + kSizeWordBytes + kNextId;  // NextId and NextSameSizeId
            p.length = 8;
        }
        return p;
    };

    std::vector<uint8_t> chunk(kLinkChunkBytes);
    std::size_t i = 1;
    uint64_t recordAt = 0;
    for (uint64_t chunkAt = 0; chunkAt < end;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<uint64_t>(chunk.size(), end - chunkAt));
        if (std::fseek(file, static_cast<long>(chunkAt), SEEK_SET) != 0 ||
            std::fread(chunk.data(), 1, want, file) != want)
            return kInsWriteFailed;
        const uint64_t chunkEnd = chunkAt + want;
        while (i <= n) {
            const LinkPatch p = patchOf(i, recordAt);
            if (p.at >= chunkEnd) break;
            for (std::size_t k = 0; k < p.length; ++k)
                if (p.at + k >= chunkAt && p.at + k < chunkEnd)
                    chunk[p.at + k - chunkAt] = p.bytes[k];
            if (p.at + p.length > chunkEnd) break;  // its other bytes lie in the next chunk
            recordAt += kSizeWordBytes + sizes[i];
            ++i;
        }
        if (std::fseek(file, static_cast<long>(chunkAt), SEEK_SET) != 0 ||
            !WriteAll(file, chunk.data(), want))
            return kInsWriteFailed;
        chunkAt = chunkEnd;
    }
    return 0;
}

int32_t Build(const StepContext& context, const char* newWorldPath, const char* theatreName,
              int32_t rowOffset, int32_t columnOffset) {
    char newPath[platform::kPathSize];
    char sourcePath[platform::kPathSize];
    platform::JoinPath(newPath, {newWorldPath, theatreName, ".ins"});
    platform::JoinPath(sourcePath, {RegistryInfo.F15WorldPath, RegistryInfo.F15Name, ".ins"});
    STEP_LOG(context, "%s", newPath);
    STEP_LOG(context, "%s", sourcePath);

    if (IsItsOwnInput(context, newPath, sourcePath)) return kInsIsItsSource;
    platform::Stream out(platform::OpenStream(newPath, "wb"));
    if (!out) return LogCannotOpen(context, newPath, kInsCannotCreate);
    platform::Stream source(platform::OpenStream(sourcePath, "rb"));
    if (!source) return kInsSourceCannotOpen;
    std::setvbuf(source.get(), nullptr, _IOFBF, 1 << 16);
    std::setvbuf(out.get(), nullptr, _IOFBF, 1 << 16);

    const Shifts shifts{columnOffset * GridCellSize, rowOffset * GridCellSize};
    SizeList sizes(1, 0);
    int readError = 0;
    const int32_t status = FirstPass(source.get(), out.get(), shifts, sizes, &readError);
    if (status == kInsWriteFailed) return LogWriteFailed(context, newPath, errno, status);
    if (status == kInsTruncatedRecord && readError != 0)
        return LogReadFailed(context, sourcePath, readError, status);
    if (status != 0) return status;
    source.Close();
    if (!out.Close()) return LogWriteFailed(context, newPath, errno, kInsWriteFailed);
    STEP_LOG(context, "Step 8 number of records: %d", static_cast<int>(sizes.size() - 1));
    context.SetPos(kBarAfterFirstPass);

    platform::Stream file(platform::OpenStream(newPath, "rb+"));
    if (!file) return LogCannotOpen(context, newPath, kInsCannotReopen);
    const int32_t linked = LinkPass(file.get(), sizes);
    if (linked == kInsWriteFailed) return LogWriteFailed(context, newPath, errno, linked);
    if (linked != 0) return linked;
    if (!file.Close()) return LogWriteFailed(context, newPath, errno, kInsWriteFailed);
    return 0;
}

}  // namespace

int32_t BuildInsFile(const StepContext& context, const char* newWorldPath, const char* theatreName,
                     int32_t rowOffset, int32_t columnOffset) {
    context.SetRange(kBarEnd);
    context.SetPos(0);
    STEP_LOG(context, "Step 8: Building new INS file");
    int32_t status;
    try {
        status = Build(context, newWorldPath, theatreName, rowOffset, columnOffset);
    } catch (const std::bad_alloc&) {
        status = kInsNoMemory;
    }
    if (status != 0) return status;
    context.SetPos(kBarEnd);
    STEP_LOG(context, "Step 8 complete");
    return 0;
}
