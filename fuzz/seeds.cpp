// Writes the seed corpora: fuzz_seeds DIR makes DIR/<target>/ with inputs of
// the shapes the tools meet.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "platform/stream.h"

namespace fs = std::filesystem;

namespace {
// Takes a std::string so that inputs with NUL bytes keep their full length; binary mode leaves
// line ends as given.
void Put(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    platform::Stream f(std::fopen((dir / name).c_str(), "wb"));
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
}

// A snprintf format: the first gap takes the architecture, the second what stands between Software
// and the key. Besides WorldPath it holds a hex value continued on a second line, a dword, a
// default value with an escape, and another section whose own WorldPath a rewrite must leave
// alone.
const char* kReg =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=%s\n\n"
    "[Software\\\\%sJane's Combat Simulations\\\\F18] 1700000000\n#time=1da0a0a0a0a0a0a\n"
    "\"WorldPath\"=\"C:\\\\Games\\\\F18\\\\ncape\\\\\"\n\"mission\"=\"C:"
    "\\\\Games\\\\F18\\\\Mission\\\\\"\n"
    "\"Bin\"=hex:41,42,\\\n  43\n\"N\"=dword:00000001\n@=\"caf\\xe9\"\n\n"
    "[Software\\\\Other] 1700000000\n\"WorldPath\"=\"x\"\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    char reg[2048];
    std::snprintf(reg, sizeof reg, kReg, "win32", "");
    // The target takes the first byte as the choice of value and the rest as the file, so a letter
    // goes in front: A is 0x41 and gives the unit 0x4141.
    Put(out / "fuzz_system_reg", "win32", std::string("A") + reg);
    std::snprintf(reg, sizeof reg, kReg, "win64", "Wow6432Node\\\\");
    Put(out / "fuzz_system_reg", "win64", std::string("B") + reg);
    const std::vector<std::string> paths = {"C:\\Games\\F18\\ncape\\",
                                            "c:\\games\\..\\..\\F18\\iraq.smp",
                                            "C:/Games/./F18//x",
                                            "D:\\x",
                                            "C:",
                                            "\\\\server\\share"};
    for (size_t i = 0; i < paths.size(); ++i)
        Put(out / "fuzz_host_path", std::to_string(i), paths[i]);

    // Road catalogues: tiles of 86 x 86 cells, stored raw and compressed.
    std::vector<std::vector<uint8_t>> tiles(3, std::vector<uint8_t>(14792));
    // Two bytes a cell make 86 x 86 x 2 = 14792. The first tile stays zero, the second varies in
    // the first byte of each pair, and the third is cut to 100 bytes.
    for (size_t i = 0; i < tiles[1].size(); i += 2) tiles[1][i] = static_cast<uint8_t>(i * 7);
    tiles[2].resize(100);
    for (auto storage : {catalogue::Storage::Raw, catalogue::Storage::Deflate}) {
        std::vector<uint8_t> cat;
        catalogue::EncodeCatalogue(tiles, &cat, storage);
        Put(out / "fuzz_catalogue", storage == catalogue::Storage::Raw ? "raw" : "deflate",
            std::string(cat.begin(), cat.end()));
    }

    // wrapper.dll: the key entry and the northern side names among other bytes.
    const std::string key("\x20\0\0\0Briefing Summary Text%0\r\n\0\0\0", 32);
    // Four entries of 16 bytes, each a 4-byte head and a name padded to 12. The explicit length of
    // 64 is needed because the text holds NULs.
    const std::string ncape(
        "\x10\0\0\0Norway\0\0\0\0\0\0\x10\0\0\0Sweden\0\0\0\0\0\0"
        "\x10\0\0\0Finland\0\0\0\0\0\x10\0\0\0Russia\0\0\0\0\0\0",
        64);
    Put(out / "fuzz_side_names", "dll",
        "MZ\x90\0" + std::string(60, '\x1a') + key + ncape + "\r\n");
    // Only the 64 bytes after the first key entry may change, so the second pair must come through
    // untouched.
    Put(out / "fuzz_side_names", "twice", key + ncape + key + ncape);
    Put(out / "fuzz_side_names", "short", key + ncape.substr(0, 63));

    // Backup records: every kind of line, both forms, and lines to refuse.
    Put(out / "fuzz_record", "record",
        "; a comment\r\nfolder iraq\\\r\nfolder iraq\\backup\\iraq\\\r\nearlier\r\n"
        "kept 616 d6e7c142 616 d6e7c142 ncape\\objects\\ruin.pcx\r\n"
        "kept 12 0000abcd iraq\\iraq.til\r\noriginal 5 00000001 ncape\\objects\\roof.pcx\r\n"
        "created 3 00000002 ncape\\objects\\a b.3dg\r\ncopied 4 00000003 iraq\\plugin\\p\r\n"
        "output 66355300 12345678 iraq\\iraq.smp\r\nleft 1 00000004 iraq\\iraq.ins\r\n"
        "created ..\\outside.txt\r\nfolder C:\\\r\nundoing\r\nundone\r\ncomplete\r\n");
    Put(out / "fuzz_record", "first-form", "created ncape\\objects\\x.3dg\nkept iraq\\y\n");

    // Instance files: records of each size, inside and outside the new map.
    std::string ins;
    // Of these sizes the target accepts only 82 and 110 in the step's output.
    const uint32_t sizes[] = {82, 110, 82, 90, 98, 114, 110, 82};
    for (size_t r = 0; r < sizeof sizes / sizeof sizes[0]; ++r) {
        std::string record(sizes[r], '\0');
        const double column = 466692.09952 + 1000.0 * r, row = 122813.7104 + 2000.0 * r;
        // Offsets that would pass a record's end are skipped: one of 82 bytes gets the column at
        // 20 and 70 but the row at 36 alone, while one of 110 gets all six values.
        for (size_t at : {20u, 70u, 86u})
            if (at + 8 <= record.size()) std::memcpy(&record[at], &column, 8);
        for (size_t at : {36u, 78u, 94u})
            if (at + 8 <= record.size()) std::memcpy(&record[at], &row, 8);
        const uint32_t type = r == 2 ? 102 : 500;
        std::memcpy(&record[54], &type, 4);
        ins.append(reinterpret_cast<const char*>(&sizes[r]), 4);
        ins += record;
    }
    Put(out / "fuzz_instance_file", "mixed", ins + std::string(4, '\0'));
    // Ends inside the last record: 30 of its 82 bytes are gone, and no end marker follows.
    Put(out / "fuzz_instance_file", "cut", ins.substr(0, ins.size() - 30));
    return 0;
}
