// ccat: the catalogue tool. Host paths throughout; the entries of `pack` are
// numbered in argument order and each is stored raw or deflated, whichever
// is smaller.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "platform/stream.h"
#include "terminal/command_line.h"

namespace {

// Packs files into a catalogue, lists its entries or extracts one. main handles the options, picks
// the command by name and argument count, and returns the command's exit status. Packing holds all
// inputs and the encoded result in memory before it opens the output; listing and extracting first
// go through OpenCatalogue, which reads the table that gives sizes and entry positions. Errors are
// printed where they are found, so callers only pass the status on.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
using terminal::kExitUsage;

constexpr const char* kUsage =
    "Usage: ccat pack OUT ENTRY_FILE...\n"
    "       ccat list CAT\n"
    "       ccat extract CAT INDEX OUT\n"
    "       ccat --help | --version\n";

constexpr const char* kHelp =
    "Packs, lists and extracts catalogues (the .rdz files of CCat).\n"
    "\n"
    "  pack     write the catalogue OUT, entry 0 first, each entry stored raw or\n"
    "           deflated, whichever is smaller\n"
    "  list     one line per entry of CAT: index, size, stored size\n"
    "  extract  write the bytes of entry INDEX of CAT to OUT\n"
    "\n"
    "Options (before the command):\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad usage.\n";

constexpr terminal::ProgramUsage kProgram = {"ccat", kUsage, kHelp};

// Returns the exit status so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "ccat: %s\n", message.c_str());
    return kExitFailed;
}

// Reads in blocks of 64 KiB until nothing more comes. An empty file is a success with no bytes; if
// the open fails, the vector is left as it was.
bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
    platform::Stream f(std::fopen(path, "rb"));
    if (!f) return false;
    bytes->clear();
    uint8_t block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f.get())) > 0)
        bytes->insert(bytes->end(), block, block + n);
    // fread returns 0 at the end of the file and on an error alike; only this tells them apart.
    return std::ferror(f.get()) == 0;
}

bool WriteWhole(const char* path, const std::vector<uint8_t>& bytes) {
    platform::Stream f(std::fopen(path, "wb"));
    if (!f) return false;
    // An empty vector may have no data pointer, so fwrite is skipped; the file is still created,
    // or emptied.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
    if (!f.Close()) ok = false;
    return ok;
}

int Pack(const char* out, int count, char** files) {
    // Sized up front so that entry i belongs to argument i.
    std::vector<std::vector<uint8_t>> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!ReadWhole(files[i], &entries[i])) return Fail(std::string("cannot read ") + files[i]);
    std::vector<uint8_t> catalogue;
    if (!catalogue::EncodeCatalogue(entries, &catalogue))
        return Fail("the entries do not fit one catalogue (4 GiB)");
    // Comes after all reading and encoding, so an unreadable input leaves an existing output
    // untouched.
    if (!WriteWhole(out, catalogue)) return Fail(std::string("cannot write ") + out);
    return kExitOk;
}

// Opens a catalogue and reads its table; none with a message when it is none.
platform::Stream OpenCatalogue(const char* path, std::vector<catalogue::EntryRecord>* records) {
    platform::Stream f(std::fopen(path, "rb"));
    if (!f) {
        Fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
        return f;
    }
    if (!catalogue::ReadTable(f.get(), records)) {
        // The callers only test the returned stream, so closing it here is what tells them that
        // the table was refused.
        f.Close();
        Fail(std::string(path) + " is not a catalogue, or its table points outside the file");
    }
    return f;
}

int List(const char* path) {
    std::vector<catalogue::EntryRecord> records;
    // The stream is a temporary and gone after this test; the records hold all that the listing
    // needs.
    if (!OpenCatalogue(path, &records)) return kExitFailed;
    for (std::size_t i = 0; i < records.size(); ++i)
        std::printf("%zu %u %u\n", i, records[i].originalSize, records[i].storedSize);
    return kExitOk;
}

int Extract(const char* path, const char* indexText, const char* out) {
    char* end = nullptr;
    // strtoul reports a number too large for its type through errno, and does not clear it on
    // success.
    errno = 0;
    const unsigned long index = std::strtoul(indexText, &end, 10);
    // Empty text also leaves end at a NUL, so it needs its own test. "12x" stops at the 'x', and
    // "-1" is refused because strtoul would wrap it round to a huge number.
    if (*indexText == '\0' || *end != '\0' || errno != 0 || indexText[0] == '-') {
        std::fprintf(stderr, "ccat: '%s' is not an entry number\n", indexText);
        return kExitUsage;
    }
    std::vector<catalogue::EntryRecord> records;
    platform::Stream f = OpenCatalogue(path, &records);
    if (!f) return kExitFailed;
    // Numbers start at 0: with 3 records, 2 is the last one accepted.
    if (index >= records.size()) {
        f.Close();
        return Fail("no entry " + std::string(indexText) + " (the catalogue has " +
                    std::to_string(records.size()) + ")");
    }
    std::vector<uint8_t> bytes;
    const bool ok = catalogue::ExtractEntry(f.get(), records[index], &bytes);
    // Closed whether or not the extraction worked, and before the output is opened.
    f.Close();
    if (!ok) return Fail("entry " + std::string(indexText) + " is corrupt");
    if (!WriteWhole(out, bytes)) return Fail(std::string("cannot write ") + out);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    terminal::HoldStandardDescriptors();
    // With a null flag pointer getopt_long returns the letter, so --help and -h arrive as the same
    // value. The row of zeros ends the table.
    static const option kOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    terminal::NameProgram(kProgram, argv);
    // "+": options end at the command, so that file names and entry numbers
    // after it are never taken for options.
    for (int c; (c = getopt_long(argc, argv, "+hV", kOptions, nullptr)) != -1;)
        return terminal::CommonOption(kProgram, c);  // -h, -V or a bad option
    // optind is now the index of the command, so count includes it: "list CAT" gives 2.
    const int count = argc - optind;
    char** args = argv + optind;
    const std::string command = count > 0 ? args[0] : "";
    if (command == "pack" && count >= 2) return Pack(args[1], count - 2, args + 2);
    if (command == "list" && count == 2) return List(args[1]);
    if (command == "extract" && count == 4) return Extract(args[1], args[2], args[3]);
    // Reached when no command matched with the right number of arguments, so a known name here
    // means a wrong count.
    if (command.empty())
        std::fputs("ccat: no command given\n", stderr);
    else if (command == "pack" || command == "list" || command == "extract")
        std::fprintf(stderr, "ccat: wrong number of arguments for '%s'\n", command.c_str());
    else
        std::fprintf(stderr, "ccat: unknown command '%s'\n", command.c_str());
    return terminal::BadUsage(kProgram);
}
