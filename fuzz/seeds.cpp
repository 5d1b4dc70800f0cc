// Writes the seed corpora: fuzz_seeds DIR makes DIR/<target>/ with inputs of
// the shapes the tools meet.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
void Put(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

const char* kReg =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=%s\n\n"
    "[Software\\\\%sJane's Combat Simulations\\\\F18] 1700000000\n#time=1da0a0a0a0a0a0a\n"
    "\"WorldPath\"=\"C:\\\\Games\\\\F18\\\\ncape\\\\\"\n\"mission\"=\"C:\\\\Games\\\\F18\\\\Mission\\\\\"\n"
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
    Put(out / "fuzz_system_reg", "win32", std::string("A") + reg);
    std::snprintf(reg, sizeof reg, kReg, "win64", "Wow6432Node\\\\");
    Put(out / "fuzz_system_reg", "win64", std::string("B") + reg);
    const std::vector<std::string> paths = {"C:\\Games\\F18\\ncape\\", "c:\\games\\..\\..\\F18\\iraq.smp",
                                            "C:/Games/./F18//x", "D:\\x", "C:", "\\\\server\\share"};
    for (size_t i = 0; i < paths.size(); ++i) Put(out / "fuzz_host_path", std::to_string(i), paths[i]);
    return 0;
}
