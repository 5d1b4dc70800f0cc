#include "installation/fingerprint.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <new>

#include "installation/crc32.h"
#include "platform/files.h"
#include "platform/ordered_work.h"
#include "platform/positioned_file.h"

namespace installation {
namespace {

// Each read fills a buffer that the crc32 then walks while it is still in
// the core's cache.
constexpr std::size_t kBlockBytes = 256 << 10;
// Enough workers for the disk's page cache; the affinity bounds them.
constexpr int kMostWorkers = 16;

struct Chunk {
    std::size_t file;
    int64_t offset;
    int64_t size;
    uLong crc = 0;
    bool read = false;
};

// The crc32 of `chunk`'s bytes; false when the file ends before them.
bool SumChunk(const platform::PositionedFile& file, Chunk* chunk,
              std::vector<unsigned char>* buffer) {
    if (buffer->empty()) buffer->resize(kBlockBytes);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (int64_t done = 0; done < chunk->size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<int64_t>(chunk->size - done, kBlockBytes));
        if (file.ReadAt(chunk->offset + done, buffer->data(), want) != want) return false;
        crc = Crc32(static_cast<uint32_t>(crc), buffer->data(), want);
        done += static_cast<int64_t>(want);
    }
    chunk->crc = crc;
    return true;
}

}  // namespace

std::vector<Fingerprint> FingerprintFiles(const std::vector<std::string>& paths,
                                          int64_t chunkBytes) {
    if (chunkBytes < 1) chunkBytes = kFingerprintChunk;
    std::vector<Fingerprint> out(paths.size());
    std::vector<platform::PositionedFile> files(paths.size());
    std::vector<int64_t> sizes(paths.size(), -1);
    std::vector<Chunk> chunks;
    int64_t total = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!platform::IsFile(paths[i].c_str())) continue;
        files[i] = platform::OpenForReading(paths[i].c_str());
        if (!files[i]) continue;
        sizes[i] = files[i].Size();
        for (int64_t at = 0; at < sizes[i]; at += chunkBytes)
            chunks.push_back({i, at, std::min(chunkBytes, sizes[i] - at)});
        total += std::max<int64_t>(sizes[i], 0);
    }
    // A worker for each quarter chunk of bytes at most: starting a thread
    // costs more than reading a few small files (under Wine, a dozen round
    // trips to its server), so small files are read on this thread.
    const int count = static_cast<int>(chunks.size());
    const int64_t share = std::max<int64_t>(chunkBytes / 4, 1);
    const int64_t useful =
        std::min<int64_t>({static_cast<int64_t>(platform::WorkerCount(kMostWorkers)), count,
                           (total + share - 1) / share});
    const int workers = useful > 1 ? static_cast<int>(useful) : 0;
    std::vector<std::vector<unsigned char>> buffers(static_cast<std::size_t>(std::max(workers, 1)));
    {
        platform::OrderedWork work(count, workers, [&](int task, int worker) {
            Chunk& chunk = chunks[static_cast<std::size_t>(task)];
            chunk.read =
                SumChunk(files[chunk.file], &chunk, &buffers[static_cast<std::size_t>(worker)]);
        });
        for (int task = 0; task < count; ++task) work.Wait(task);
    }
    std::vector<uLong> crcs(paths.size(), crc32(0L, Z_NULL, 0));
    std::vector<bool> whole(paths.size(), true);
    for (const Chunk& chunk : chunks) {
        if (!chunk.read) whole[chunk.file] = false;
        crcs[chunk.file] =
            crc32_combine(crcs[chunk.file], chunk.crc, static_cast<z_off_t>(chunk.size));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (sizes[i] < 0 || !whole[i]) continue;
        // A file that grew after it was opened was not read to its end, and
        // one whose end cannot be read is not known to end there.
        unsigned char past;
        if (files[i].ReadAt(sizes[i], &past, 1) != 0 || errno != 0) continue;
        out[i].size = sizes[i];
        out[i].crc = static_cast<uint32_t>(crcs[i]);
    }
    return out;
}

void WrittenSums::Add(int64_t offset, const void* data, std::size_t size) {
    const uint32_t crc = Crc32(0, data, size);
    std::lock_guard<platform::Mutex> lock(mutex_);
    try {
        ranges_.push_back({offset, static_cast<int64_t>(size), static_cast<uint32_t>(crc)});
    } catch (const std::bad_alloc&) {
        spoiled_ = true;  // a writer's thread must not throw; the file is read back
    }
}

Fingerprint WrittenSums::Whole(int64_t size) const {
    std::lock_guard<platform::Mutex> lock(mutex_);
    if (spoiled_) return {};
    std::vector<const Range*> order;
    try {
        order.reserve(ranges_.size());
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (const Range& range : ranges_) order.push_back(&range);
    std::sort(order.begin(), order.end(),
              [](const Range* a, const Range* b) { return a->offset < b->offset; });
    uLong crc = crc32(0L, Z_NULL, 0);
    int64_t end = 0;
    for (const Range* range : order) {
        if (range->size == 0) continue;
        if (range->offset != end) return {};
        crc = crc32_combine(crc, range->crc, static_cast<z_off_t>(range->size));
        end += range->size;
    }
    if (end != size) return {};
    return {size, static_cast<uint32_t>(crc)};
}

namespace {

std::string NoteKey(const std::string& path) {
    std::string key = path;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

platform::Mutex notesMutex;
std::map<std::string, Fingerprint>& Notes() {
    static std::map<std::string, Fingerprint> notes;
    return notes;
}

}  // namespace

void NoteWritten(const std::string& path, const Fingerprint& written) {
    std::lock_guard<platform::Mutex> lock(notesMutex);
    // Without memory for a note there is none: the mark reads the file.
    try {
        const std::string key = NoteKey(path);
        if (written.Known())
            Notes()[key] = written;
        else
            Notes().erase(key);
    } catch (const std::bad_alloc&) {
        Notes().clear();
    }
}

void ForgetWritten(const std::string& path) { NoteWritten(path, Fingerprint{}); }

bool TakeWritten(const std::string& path, Fingerprint* written) {
    std::lock_guard<platform::Mutex> lock(notesMutex);
    const auto it = Notes().find(NoteKey(path));
    if (it == Notes().end()) return false;
    *written = it->second;
    Notes().erase(it);
    return true;
}

Fingerprint FingerprintOf(const void* data, std::size_t size) {
    return {static_cast<int64_t>(size), Crc32(0, data, size)};
}

bool FingerprintFile(const char* path, Fingerprint* out) {
    *out = FingerprintFiles({path}).front();
    return out->Known();
}

bool FileMatches(const char* path, const Fingerprint& expected) {
    Fingerprint found;
    return expected.Known() && FingerprintFile(path, &found) && found == expected;
}

}  // namespace installation
