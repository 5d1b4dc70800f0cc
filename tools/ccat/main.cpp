// ccat: the catalogue tool. Host paths throughout; the entries of `pack` are
// numbered in argument order and each is stored raw or deflated, whichever
// is smaller.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage: ccat pack OUT ENTRY_FILE...    write a catalogue, entry 0 first\n"
        "       ccat list CAT                  one line per entry: index, size, stored size\n"
        "       ccat extract CAT INDEX OUT     write one entry's bytes to OUT\n",
        out);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "ccat: %s\n", message.c_str());
    return kExitFailed;
}

bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    bytes->clear();
    uint8_t block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes->insert(bytes->end(), block, block + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool WriteWhole(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

int Pack(const char* out, int count, char** files) {
    std::vector<std::vector<uint8_t>> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!ReadWhole(files[i], &entries[i])) return Fail(std::string("cannot read ") + files[i]);
    std::vector<uint8_t> catalogue;
    if (!catalogue::EncodeCatalogue(entries, &catalogue))
        return Fail("the entries do not fit one catalogue (4 GiB)");
    if (!WriteWhole(out, catalogue)) return Fail(std::string("cannot write ") + out);
    return kExitOk;
}

// Opens a catalogue and reads its table; null with a message when it is none.
FILE* OpenCatalogue(const char* path, std::vector<catalogue::EntryRecord>* records) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        Fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
        return nullptr;
    }
    if (!catalogue::ReadTable(f, records)) {
        std::fclose(f);
        Fail(std::string(path) + " is not a catalogue, or its table points outside the file");
        return nullptr;
    }
    return f;
}

int List(const char* path) {
    std::vector<catalogue::EntryRecord> records;
    FILE* f = OpenCatalogue(path, &records);
    if (f == nullptr) return kExitFailed;
    std::fclose(f);
    for (std::size_t i = 0; i < records.size(); ++i)
        std::printf("%zu %u %u\n", i, records[i].originalSize, records[i].storedSize);
    return kExitOk;
}

int Extract(const char* path, const char* indexText, const char* out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long index = std::strtoul(indexText, &end, 10);
    if (*indexText == '\0' || *end != '\0' || errno != 0 || indexText[0] == '-') {
        std::fprintf(stderr, "ccat: '%s' is not an entry number\n", indexText);
        return kExitUsage;
    }
    std::vector<catalogue::EntryRecord> records;
    FILE* f = OpenCatalogue(path, &records);
    if (f == nullptr) return kExitFailed;
    if (index >= records.size()) {
        std::fclose(f);
        return Fail("no entry " + std::string(indexText) + " (the catalogue has " +
                    std::to_string(records.size()) + ")");
    }
    std::vector<uint8_t> bytes;
    const bool ok = catalogue::ExtractEntry(f, records[index], &bytes);
    std::fclose(f);
    if (!ok) return Fail("entry " + std::string(indexText) + " is corrupt");
    if (!WriteWhole(out, bytes)) return Fail(std::string("cannot write ") + out);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (command == "pack" && argc >= 3) return Pack(argv[2], argc - 3, argv + 3);
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 5) return Extract(argv[2], argv[3], argv[4]);
    PrintUsage(stderr);
    return kExitUsage;
}
