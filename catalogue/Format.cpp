/*
 * Reads a catalogue's header and table, then turns stored entries back into their original bytes.
 * ReadTable takes the file size, reads header and table in sequence and hands them to ParseHeader
 * and ParseTable, so that a record returned by a successful read has its range inside the file.
 * DecodeEntry and Decoder both inflate through InflateInto; Decoder differs in keeping one zlib
 * stream between calls, so one object must not decode on two threads at once.
 */
#include "catalogue/Format.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace catalogue {

bool ParseHeader(const uint8_t* header, uint32_t* count) {
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
    if (GetU32(header + 4) != kVersion) return false;
    *count = GetU32(header + 8);
    return true;
}

bool ParseTable(const uint8_t* table, uint32_t count, uint64_t fileSize,
                std::vector<EntryRecord>* records) {
    // In 64 bits because the product can pass 32: a count of 0x10000000 gives 4 GiB of table,
    // which would wrap to 0 and leave dataStart at 12.
    const uint64_t dataStart = kHeaderBytes + uint64_t{kRecordBytes} * count;
    if (dataStart > fileSize) return false;
    records->clear();
    records->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = table + kRecordBytes * i;
        const EntryRecord r{GetU32(p), GetU32(p + 4), GetU32(p + 8), GetU32(p + 12)};
        // The sum is widened too: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 and pass as
        // inside the file.
        if (r.offset < dataStart || uint64_t{r.offset} + r.storedSize > fileSize) return false;
        if (r.method != kMethodRaw && r.method != kMethodDeflate) return false;
        if (r.method == kMethodRaw && r.storedSize != r.originalSize) return false;
        // Deflate expands at most 1032-fold: a larger claim is a damaged table,
        // refused here rather than allocated when the entry is loaded.
        if (r.method == kMethodDeflate && r.originalSize > uint64_t{r.storedSize} * 1032 + 64)
            return false;
        // A later bad record still returns false with the earlier ones left in `records`, so its
        // contents count only on true.
        records->push_back(r);
    }
    return true;
}

bool ReadTable(std::FILE* file, std::vector<EntryRecord>* records) {
    struct Size {
        static bool Of(std::FILE* f, uint64_t* size) {
            if (std::fseek(f, 0, SEEK_END) != 0) return false;
            const long end = std::ftell(f);
            if (end < 0) return false;
            *size = static_cast<uint64_t>(end);
            return std::fseek(f, 0, SEEK_SET) == 0;
        }
    };
    uint64_t fileSize = 0;
    if (!Size::Of(file, &fileSize) || fileSize < kHeaderBytes) return false;
    uint8_t header[kHeaderBytes];
    uint32_t count = 0;
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
    if (!ParseHeader(header, &count)) return false;
    // ParseTable repeats this test, but here it comes before the allocation: a damaged count could
    // otherwise ask for nearly 64 GiB.
    if (kHeaderBytes + uint64_t{kRecordBytes} * count > fileSize) return false;
    std::vector<uint8_t> table(kRecordBytes * static_cast<std::size_t>(count));
    if (!table.empty() && std::fread(table.data(), 1, table.size(), file) != table.size())
        return false;
    return ParseTable(table.data(), count, fileSize, records);
}

namespace {

// One entry's inflate into `out` with `z` ready for it (made or reset).
bool InflateInto(z_stream& z, const EntryRecord& record, const uint8_t* stored, uint8_t* out) {
    z.next_in = const_cast<Bytef*>(stored);
    z.avail_in = record.storedSize;
    uint8_t spare = 0;  // an empty entry still needs somewhere to point
    z.next_out = record.originalSize != 0 ? out : &spare;
    z.avail_out = record.originalSize;
    const int status = inflate(&z, Z_FINISH);
    // All three must hold: a stream that ends early fails on total_out, one that is too long never
    // reaches its end, and bytes left after the end fail on avail_in.
    return status == Z_STREAM_END && z.total_out == record.originalSize && z.avail_in == 0;
}

}  // namespace

struct Decoder::Stream {
    z_stream z{};
};

Decoder::~Decoder() {
    if (stream_ != nullptr) inflateEnd(&stream_->z);
    delete stream_;
}

bool Decoder::Decode(const EntryRecord& record, const uint8_t* stored, uint8_t* out) {
    if (record.method != kMethodDeflate) return DecodeEntry(record, stored, out);
    if (stream_ == nullptr) {
        Stream* made = new (std::nothrow) Stream;
        if (made == nullptr) return false;
        if (inflateInit(&made->z) != Z_OK) {
            delete made;
            return false;
        }
        // Kept only once inflateInit has succeeded, so a non-null stream_ can always be reset or
        // ended.
        stream_ = made;
    } else if (inflateReset(&stream_->z) != Z_OK) {
        return false;
    }
    return InflateInto(stream_->z, record, stored, out);
}

bool DecodeEntry(const EntryRecord& record, const uint8_t* stored, uint8_t* out) {
    if (record.method == kMethodRaw) {
        if (record.storedSize != record.originalSize) return false;
        // An empty entry's pointers may be null, which memcpy does not allow even for zero bytes.
        if (record.storedSize != 0) std::memcpy(out, stored, record.storedSize);
        return true;
    }
    if (record.method != kMethodDeflate) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    const bool exact = InflateInto(z, record, stored, out);
    inflateEnd(&z);
    return exact;
}

}  // namespace catalogue
