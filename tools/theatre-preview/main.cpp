// theatre-preview: PNG pictures of a converted theatre in a Wine prefix.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/prefix.h"
#include "platform/game_keys.h"
#include "platform/path_text.h"
#include "platform/registry.h"
#include "tools/theatre-preview/Pictures.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage: theatre-preview [--prefix DIR] [--out DIR] [--size PIXELS] [--theatre NAME]\n"
        "\n"
        "Draws the converted theatre NAME (default \"iraq\") of the Wine prefix as PNG\n"
        "pictures in the --out folder (default \"pictures\"): its three colour rasters\n"
        "(and the finest around the converter's mark, enlarged), its heights shaded,\n"
        "its roads over the colours, its objects as dots, and\n"
        "JF15's whole terrain grid with the part cut out for the new map. Maps larger\n"
        "than PIXELS (default 1024) are scaled down by a whole factor. The prefix is\n"
        "DIR, else $WINEPREFIX, else ~/.wine.\n"
        "\n"
        "A file missing or of the wrong size is reported and its picture left out.\n"
        "Exit status: 0 every picture written, 1 some refused, 2 bad usage or no prefix.\n",
        out);
}

bool ReadValue(const char* key, const char* name, std::string* value) {
    platform::RegKey* k = platform::RegOpen(key, platform::RegAccess::Read);
    if (k == nullptr) return false;
    char buffer[platform::kPathSize];
    const bool ok = platform::RegReadString(k, name, buffer, sizeof buffer);
    platform::RegClose(k);
    if (ok) *value = buffer;
    return ok;
}

// "C:\Games\JF18\ncape\" -> "C:\Games\JF18\"; empty when there is no such cut.
std::string InstallDirectory(const std::string& worldPath) {
    char path[platform::kPathSize];
    if (!platform::JoinPath(path, {worldPath.c_str()}) || !platform::CutToInstallDirectory(path))
        return "";
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const char* prefixArg = nullptr;
    std::string outDir = "pictures", theatre = "iraq";
    int size = 1024;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            PrintUsage(stdout);
            return kExitOk;
        } else if (std::strcmp(arg, "--prefix") == 0 && hasValue) {
            prefixArg = argv[++i];
        } else if (std::strcmp(arg, "--out") == 0 && hasValue) {
            outDir = argv[++i];
        } else if (std::strcmp(arg, "--theatre") == 0 && hasValue) {
            theatre = argv[++i];
        } else if (std::strcmp(arg, "--size") == 0 && hasValue) {
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || v < 64 || v > 8192) {
                std::fprintf(stderr, "theatre-preview: --size takes 64 to 8192 pixels, not '%s'\n",
                             argv[i]);
                return kExitUsage;
            }
            size = static_cast<int>(v);
        } else {
            std::fprintf(stderr, "theatre-preview: unknown argument '%s'\n", arg);
            PrintUsage(stderr);
            return kExitUsage;
        }
    }

    std::string error;
    if (!platform::posix::UsePrefix(platform::posix::ChoosePrefix(prefixArg), &error)) {
        std::fprintf(stderr, "theatre-preview: %s\n", error.c_str());
        return kExitUsage;
    }
    preview::TheatreFiles files;
    files.name = theatre;
    files.maxSize = size;
    std::string f18WorldPath;
    if (!ReadValue(platform::kF18Key, "WorldPath", &f18WorldPath) ||
        InstallDirectory(f18WorldPath).empty()) {
        std::fprintf(stderr,
                     "theatre-preview: the prefix has no JF18 installation (no WorldPath in %s)\n",
                     platform::kF18Key);
        return kExitUsage;
    }
    files.theatreDir = InstallDirectory(f18WorldPath) + theatre + "\\";
    const bool haveF15 = ReadValue(platform::kF15Key, "WorldPath", &files.f15Dir);

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "theatre-preview: %s: %s\n", outDir.c_str(), ec.message().c_str());
        return kExitUsage;
    }

    using Draw = bool (*)(const preview::TheatreFiles&, preview::Picture*, std::string*);
    const Draw draws[] = {
        [](const preview::TheatreFiles& t, preview::Picture* p, std::string* e) {
            return ColourPicture(t, preview::kC4u, p, e);
        },
        [](const preview::TheatreFiles& t, preview::Picture* p, std::string* e) {
            return ColourPicture(t, preview::kC2u, p, e);
        },
        [](const preview::TheatreFiles& t, preview::Picture* p, std::string* e) {
            return ColourPicture(t, preview::kC1u, p, e);
        },
        preview::MarkPicture,
        preview::HeightPicture,
        preview::RoadsPicture,
        preview::ObjectsPicture,
        preview::GridPicture,
    };
    int written = 0, refused = 0;
    for (Draw draw : draws) {
        preview::Picture picture;
        if (draw == preview::GridPicture && !haveF15) {
            std::fprintf(
                stderr,
                "theatre-preview: the prefix has no JF15 installation (no WorldPath in %s)\n",
                platform::kF15Key);
            ++refused;
            continue;
        }
        if (!draw(files, &picture, &error)) {
            std::fprintf(stderr, "theatre-preview: %s\n", error.c_str());
            ++refused;
            continue;
        }
        const std::string path = (std::filesystem::path(outDir) / picture.file).string();
        if (!preview::WritePng(path, picture.image, &error)) {
            std::fprintf(stderr, "theatre-preview: %s\n", error.c_str());
            ++refused;
            continue;
        }
        std::printf("%s\n", path.c_str());
        ++written;
    }
    if (refused > 0)
        std::fprintf(stderr, "theatre-preview: %d pictures written, %d left out\n", written,
                     refused);
    return refused == 0 ? kExitOk : kExitRefused;
}
