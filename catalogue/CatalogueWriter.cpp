/*
 * Builds a catalogue in memory and reads single entries back from an open file. EncodeCatalogue
 * lays out the header and the whole record table first, then appends each entry's bytes and fills
 * in its record, so a record's offset is the output's size at that moment. ExtractEntry seeks to
 * one record's stored bytes and leaves the decoding to DecodeEntry.
 */
#include "catalogue/CatalogueWriter.h"

#include <zlib.h>

#include <cstring>

namespace catalogue {
namespace {

bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    // compressBound gives the worst case, so compress2 has room even for data that grows; it then
    // puts the true length in size, to which the second resize trims.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out->resize(size);
    // An empty vector's data() may be null, so zlib gets a real address instead.
    const Bytef* source = in.empty() ? reinterpret_cast<const Bytef*>("") : in.data();
    if (compress2(out->data(), &size, source, static_cast<uLong>(in.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        return false;
    out->resize(size);
    return true;
}

}  // namespace

bool EncodeCatalogue(const std::vector<std::vector<uint8_t>>& entries, std::vector<uint8_t>* out,
                     Storage storage) {
    const uint64_t tableEnd = kHeaderBytes + uint64_t{kRecordBytes} * entries.size();
    if (tableEnd > UINT32_MAX) return false;
    out->assign(static_cast<std::size_t>(tableEnd), 0);
    std::memcpy(out->data(), kMagic, sizeof kMagic);
    PutU32(out->data() + 4, kVersion);
    PutU32(out->data() + 8, static_cast<uint32_t>(entries.size()));
    std::vector<uint8_t> packed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::vector<uint8_t>& entry = entries[i];
        if (entry.size() > UINT32_MAX) return false;
        bool useDeflate = false;
        if (storage != Storage::Raw) {
            if (!Deflate(entry, &packed)) return false;
            // An empty entry still deflates to a few bytes, so Smallest stores it raw with size 0.
            useDeflate = storage == Storage::Deflate || packed.size() < entry.size();
        }
        const std::vector<uint8_t>& stored = useDeflate ? packed : entry;
        // Checked before the record is written, so that neither its offset nor its sizes are cut
        // by the 32-bit casts.
        if (out->size() + uint64_t{stored.size()} > UINT32_MAX) return false;
        // Found anew for each entry, because the insert below may move the buffer. The record must
        // be filled before that insert, while the size is still the entry's offset.
        uint8_t* record = out->data() + kHeaderBytes + kRecordBytes * i;
        PutU32(record, static_cast<uint32_t>(out->size()));
        PutU32(record + 4, static_cast<uint32_t>(stored.size()));
        PutU32(record + 8, static_cast<uint32_t>(entry.size()));
        PutU32(record + 12, useDeflate ? kMethodDeflate : kMethodRaw);
        out->insert(out->end(), stored.begin(), stored.end());
    }
    return true;
}

bool ExtractEntry(std::FILE* file, const EntryRecord& record, std::vector<uint8_t>* bytes) {
    std::vector<uint8_t> stored(record.storedSize);
    if (std::fseek(file, static_cast<long>(record.offset), SEEK_SET) != 0) return false;
    if (!stored.empty() && std::fread(stored.data(), 1, stored.size(), file) != stored.size())
        return false;
    // The extra byte gives an empty entry a non-null address to decode to; pop_back drops it
    // again. After a failed decode the contents are not meaningful.
    bytes->assign(record.originalSize + std::size_t{1}, 0);
    const bool ok = DecodeEntry(record, stored.data(), bytes->data());
    bytes->pop_back();
    return ok;
}

}  // namespace catalogue
