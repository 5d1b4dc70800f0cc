// The catalogue file format, shared by the library and the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/le_bytes.h"

namespace catalogue {

constexpr uint8_t kMagic[4] = {'S', 'K', 'C', 'T'};
constexpr uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kRecordBytes = 16;
constexpr uint32_t kMethodRaw = 0;
constexpr uint32_t kMethodDeflate = 1;

struct EntryRecord {
    uint32_t offset;
    uint32_t storedSize;
    uint32_t originalSize;
    uint32_t method;
};

using le::GetU32;
using le::PutU32;

// The entry count from a 12-byte header; false when it is not version 1 of
// the format.
bool ParseHeader(const uint8_t* header, uint32_t* count);

// Decodes and checks a table of `count` records against a file of
// `fileSize` bytes. False when any record breaks the rules of FORMAT.md.
bool ParseTable(const uint8_t* table, uint32_t count, uint64_t fileSize,
                std::vector<EntryRecord>* records);

// Reads the header and table of an open file (positioned anywhere).
bool ReadTable(std::FILE* file, std::vector<EntryRecord>* records);

// Turns an entry's stored bytes into its `record.originalSize` original
// bytes at `out`. False when they do not give exactly that many.
bool DecodeEntry(const EntryRecord& record, const uint8_t* stored, uint8_t* out);

// DecodeEntry for one entry after another: the inflate state and its window
// are made once and reset for each entry, not allocated and freed again for
// every one (under Wine each allocation takes the one process heap's lock,
// which the workers of a step would queue for).
class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool Decode(const EntryRecord& record, const uint8_t* stored, uint8_t* out);

private:
    struct Stream;
    Stream* stream_ = nullptr;  // made at the first entry that is deflated
};

}  // namespace catalogue
