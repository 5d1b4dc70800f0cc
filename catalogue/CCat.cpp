// The catalogue reader. The file stays open while the catalogue is; each
// entry is read and inflated when it is loaded and kept until it is freed.
#include "catalogue/CCat.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "catalogue/Format.h"
#include "platform/files.h"

struct CCat::State {
    std::FILE* file = nullptr;
    std::vector<catalogue::EntryRecord> records;
    std::vector<uint8_t*> loaded;  // one slot per entry; null while not loaded
};

namespace {

uint8_t* ReadEntry(std::FILE* file, const catalogue::EntryRecord& record) {
    // One byte more than needed, so that an empty entry has an address too.
    uint8_t* out = new (std::nothrow) uint8_t[record.originalSize + std::size_t{1}];
    if (out == nullptr) return nullptr;
    bool ok = false;
    if (record.method == catalogue::kMethodRaw) {
        ok = std::fseek(file, static_cast<long>(record.offset), SEEK_SET) == 0 &&
             std::fread(out, 1, record.storedSize, file) == record.storedSize;
    } else {
        uint8_t* stored = new (std::nothrow) uint8_t[record.storedSize + std::size_t{1}];
        ok = stored != nullptr &&
             std::fseek(file, static_cast<long>(record.offset), SEEK_SET) == 0 &&
             std::fread(stored, 1, record.storedSize, file) == record.storedSize &&
             catalogue::DecodeEntry(record, stored, out);
        delete[] stored;
    }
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
    std::FILE* file = platform::OpenStream(path, "rb");
    if (file == nullptr) return 0;
    State* state = new (std::nothrow) State;
    bool ok = state != nullptr;
    try {
        ok = ok && catalogue::ReadTable(file, &state->records);
        if (ok) state->loaded.assign(state->records.size(), nullptr);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        delete state;
        std::fclose(file);
        return 0;
    }
    state->file = file;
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
    if (slot == nullptr) slot = ReadEntry(state_->file, record);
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
    std::fclose(state_->file);
    delete state_;
    state_ = nullptr;
}
