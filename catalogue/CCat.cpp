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

// Entries' buffers freed and kept for the next entries of the same size (a
// road grid's are all one size), so that loading an entry asks the heap for
// nothing: under Wine every allocation takes the one process heap's lock,
// and the workers of a step, each with its catalogue, would queue for it.
class SpareBuffers {
public:
    static constexpr std::size_t kMaxKept = 16;

    ~SpareBuffers() {
        for (uint8_t* b : kept_) delete[] b;
    }
    // A buffer of `bytes`, from those kept when they are of that size.
    uint8_t* Take(std::size_t bytes) {
        if (bytes == bytes_ && !kept_.empty()) {
            uint8_t* b = kept_.back();
            kept_.pop_back();
            return b;
        }
        return new (std::nothrow) uint8_t[bytes];
    }
    // Gives back a buffer of `bytes`, kept or deleted.
    void Give(uint8_t* buffer, std::size_t bytes) {
        if (bytes != bytes_) {
            for (uint8_t* b : kept_) delete[] b;
            kept_.clear();
            bytes_ = bytes;
        }
        if (kept_.size() < kMaxKept) {
            try {
                kept_.push_back(buffer);
                return;
            } catch (const std::bad_alloc&) {
            }
        }
        delete[] buffer;
    }

private:
    std::size_t bytes_ = 0;
    std::vector<uint8_t*> kept_;
};

// What reading the entries one after another keeps from one to the next.
struct EntryReader {
    platform::Stream file;
    DecodedStreams decoded;
    catalogue::Decoder decoder;
    std::vector<uint8_t> stored;  // an entry's stored bytes, read into it each time
    SpareBuffers spare;
};

}  // namespace

struct CCat::State {
    std::vector<catalogue::EntryRecord> records;
    std::vector<uint8_t*> loaded;  // one slot per entry; null while not loaded
    EntryReader reader;
};

namespace {

bool ReadStored(std::FILE* file, const catalogue::EntryRecord& record, uint8_t* to) {
    return std::fseek(file, static_cast<long>(record.offset), SEEK_SET) == 0 &&
           std::fread(to, 1, record.storedSize, file) == record.storedSize;
}

bool InflateEntry(EntryReader& state, const catalogue::EntryRecord& record, uint8_t* out) {
    uint8_t* stored = nullptr;
    try {
        if (state.stored.size() < record.storedSize + std::size_t{1})
            state.stored.resize(record.storedSize + std::size_t{1});
        stored = state.stored.data();
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ReadStored(state.file.get(), record, stored)) return false;
    if (const uint8_t* known = state.decoded.Find(record, stored)) {
        if (record.originalSize != 0) std::memcpy(out, known, record.originalSize);
        return true;
    }
    if (!state.decoder.Decode(record, stored, out)) return false;
    state.decoded.Keep(record, stored, out);
    return true;
}

// One byte more than needed, so that an empty entry has an address too.
std::size_t BufferBytes(const catalogue::EntryRecord& record) {
    return record.originalSize + std::size_t{1};
}

uint8_t* ReadEntry(EntryReader& state, const catalogue::EntryRecord& record) {
    uint8_t* out = state.spare.Take(BufferBytes(record));
    if (out == nullptr) return nullptr;
    const bool ok = record.method == catalogue::kMethodRaw
                        ? ReadStored(state.file.get(), record, out)
                        : InflateEntry(state, record, out);
    if (!ok) {
        state.spare.Give(out, BufferBytes(record));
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
    state->reader.file = std::move(file);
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
    if (slot == nullptr) slot = ReadEntry(state_->reader, record);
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
    state_->reader.spare.Give(slot, BufferBytes(state_->records[index]));
    slot = nullptr;
    return 1;
}

void CCat::Close() {
    if (state_ == nullptr) return;
    for (uint8_t* bytes : state_->loaded) delete[] bytes;
    delete state_;  // and its file closed

    state_ = nullptr;
}
