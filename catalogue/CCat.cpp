// The catalogue reader. The file stays open while the catalogue is; each
// entry is read and inflated when it is loaded and kept until it is freed.
#include "catalogue/CCat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "catalogue/Format.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

// Road grids store the same few small streams many times over (an empty tile
// above all), and inflating a tiny stream costs far more than copying its
// result: what each small stream gave is kept, keyed by its exact bytes.
class DecodedStreams {
public:
    static constexpr uint32_t kMaxStoredBytes = 256;
    static constexpr std::size_t kMaxStreams = 64;
    static constexpr std::size_t kMaxKeptBytes = std::size_t{1} << 20;

    const uint8_t* Find(const catalogue::EntryRecord& record, const uint8_t* stored) const {
        for (const Stream& s : streams_) {
            if (s.stored.size() == record.storedSize && s.decoded.size() == record.originalSize &&
                std::memcmp(s.stored.data(), stored, record.storedSize) == 0)
                return s.decoded.data();
        }
        return nullptr;
    }

    void Keep(const catalogue::EntryRecord& record, const uint8_t* stored, const uint8_t* decoded) {
        if (record.storedSize > kMaxStoredBytes || streams_.size() >= kMaxStreams ||
            keptBytes_ + record.originalSize > kMaxKeptBytes)
            return;
        try {
            streams_.push_back(
                Stream{std::vector<uint8_t>(stored, stored + record.storedSize),
                       std::vector<uint8_t>(decoded, decoded + record.originalSize)});
            keptBytes_ += record.originalSize;
        } catch (const std::bad_alloc&) {
            // Only a shortcut: without it the stream is inflated again.
        }
    }

private:
    struct Stream {
        std::vector<uint8_t> stored;
        std::vector<uint8_t> decoded;
    };
    std::vector<Stream> streams_;
    std::size_t keptBytes_ = 0;
};

}  // namespace

struct CCat::State {
    platform::Stream file;
    std::vector<catalogue::EntryRecord> records;
    std::vector<uint8_t*> loaded;  // one slot per entry; null while not loaded
    DecodedStreams decoded;
};

namespace {

bool ReadStored(std::FILE* file, const catalogue::EntryRecord& record, uint8_t* to) {
    return std::fseek(file, static_cast<long>(record.offset), SEEK_SET) == 0 &&
           std::fread(to, 1, record.storedSize, file) == record.storedSize;
}

bool InflateEntry(std::FILE* file, const catalogue::EntryRecord& record, DecodedStreams& decoded,
                  uint8_t* out) {
    uint8_t small[DecodedStreams::kMaxStoredBytes];
    const bool isSmall = record.storedSize <= sizeof small;
    uint8_t* stored =
        isSmall ? small : new (std::nothrow) uint8_t[record.storedSize + std::size_t{1}];
    bool ok = stored != nullptr && ReadStored(file, record, stored);
    if (ok) {
        if (const uint8_t* known = decoded.Find(record, stored)) {
            if (record.originalSize != 0) std::memcpy(out, known, record.originalSize);
        } else {
            ok = catalogue::DecodeEntry(record, stored, out);
            if (ok) decoded.Keep(record, stored, out);
        }
    }
    if (!isSmall) delete[] stored;
    return ok;
}

uint8_t* ReadEntry(std::FILE* file, DecodedStreams& decoded, const catalogue::EntryRecord& record) {
    // One byte more than needed, so that an empty entry has an address too.
    uint8_t* out = new (std::nothrow) uint8_t[record.originalSize + std::size_t{1}];
    if (out == nullptr) return nullptr;
    const bool ok = record.method == catalogue::kMethodRaw
                        ? ReadStored(file, record, out)
                        : InflateEntry(file, record, decoded, out);
    if (!ok) {
        delete[] out;
        return nullptr;
    }
    return out;
}

}  // namespace

CCat::CCat() : state_(nullptr) {}

CCat::~CCat() { Close(); }

int CCat::Open(char* path) {
    Close();
    platform::Stream file(platform::OpenStream(path, "rb"));
    if (!file) return 0;
    State* state = new (std::nothrow) State;
    bool ok = state != nullptr;
    try {
        ok = ok && catalogue::ReadTable(file.get(), &state->records);
        if (ok) state->loaded.assign(state->records.size(), nullptr);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        delete state;
        return 0;
    }
    state->file = std::move(file);
    state_ = state;
    return 1;
}

int CCat::GetFileCount() {
    return state_ == nullptr ? 0 : static_cast<int>(state_->records.size());
}

int CCat::LoadFile(int index, void** data, unsigned long* size) {
    *data = nullptr;
    *size = 0;
    if (state_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= state_->records.size())
        return 0;
    const catalogue::EntryRecord& record = state_->records[index];
    uint8_t*& slot = state_->loaded[index];
    if (slot == nullptr) slot = ReadEntry(state_->file.get(), state_->decoded, record);
    if (slot == nullptr) return 0;
    *data = slot;
    *size = record.originalSize;
    return 1;
}

int CCat::FreeFile(int index) {
    if (state_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= state_->loaded.size())
        return 0;
    uint8_t*& slot = state_->loaded[index];
    if (slot == nullptr) return 0;
    delete[] slot;
    slot = nullptr;
    return 1;
}

void CCat::Close() {
    if (state_ == nullptr) return;
    for (uint8_t* bytes : state_->loaded) delete[] bytes;
    delete state_;  // and its file closed

    state_ = nullptr;
}
