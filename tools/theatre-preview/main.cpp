// theatre-preview: PNG pictures of a converted theatre in a Wine prefix.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/prefix.h"
#include "platform/files.h"
#include "installation/game_keys.h"
#include "installation/install_folder.h"
#include "installation/theatre_layout.h"
#include "platform/path_text.h"
#include "platform/registry.h"
#include "tools/theatre-preview/Pictures.h"
#include "terminal/command_line.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
using terminal::kExitUsage;

constexpr const char* kUsage =
    "Usage: theatre-preview [-p DIR] [--out DIR] [--size PIXELS] [--theatre NAME]\n"
    "       theatre-preview --help | --version\n";

constexpr const char* kHelp =
    "Draws a converted theatre of a Wine prefix as PNG pictures: its three colour\n"
    "rasters (and the finest around the converter's mark, enlarged), its heights\n"
    "shaded, its roads over the colours, its objects as dots, and JF15's whole\n"
    "terrain grid with the part cut out for the new map.\n"
    "\n"
    "Options:\n"
    "  -p, --prefix DIR     the Wine prefix (default: $WINEPREFIX, else ~/.wine)\n"
    "      --out DIR        the folder for the pictures (default \"pictures\")\n"
    "      --size PIXELS    maps larger than PIXELS (64 to 8192, default 1024) are\n"
    "                       scaled down by a whole factor\n"
    "      --theatre NAME   the theatre to draw (default \"iraq\")\n"
    "  -h, --help           print this help and exit\n"
    "  -V, --version        print the version and exit\n"
    "\n"
    "A file missing or of the wrong size is reported and its picture left out.\n"
    "Exit status: 0 every picture written, 1 some refused or no converted theatre,\n"
    "2 bad usage or no prefix.\n";

constexpr terminal::ProgramUsage kProgram = {"theatre-preview", kUsage, kHelp};

bool ReadValue(const char* key, const char* name, std::string* value) {
    const platform::RegistryKey k(key, platform::RegAccess::Read);
    if (!k) return false;
    char buffer[platform::kPathSize];
    const bool ok = platform::RegReadString(k.get(), name, buffer, sizeof buffer);
    if (ok) *value = buffer;
    return ok;
}

// Whether any of the files the converter writes into the theatre is there.
bool HasConvertedFile(const preview::TheatreFiles& files) {
    for (const char* extension : {".smp", ".c4u", ".h4u", ".c2u", ".c1u", ".ins", ".rdu"})
        if (platform::IsFile((files.theatreDir + files.name + extension).c_str())) return true;
    return false;
}

struct Options {
    const char* prefixArg = nullptr;
    std::string outDir = "pictures";
    std::string theatre = installation::kTheatre;
    int size = 1024;
};

// The value of --size into `size`; false, with the message, when it is not a
// number of pixels from 64 to 8192.
bool ParseSize(const char* text, int* size) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || v < 64 || v > 8192) {
        std::fprintf(stderr, "theatre-preview: --size takes 64 to 8192 pixels, not '%s'\n", text);
        return false;
    }
    *size = static_cast<int>(v);
    return true;
}

// The options into `options`; the status to exit with when they end the
// program (--help, --version, bad usage).
std::optional<int> ParseOptions(int argc, char** argv, Options* options) {
    enum { kOut = 256, kTheatre, kSize };
    static const option kOptions[] = {
        {"prefix", required_argument, nullptr, 'p'},
        {"out", required_argument, nullptr, kOut},
        {"theatre", required_argument, nullptr, kTheatre},
        {"size", required_argument, nullptr, kSize},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "p:hV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'p':
            options->prefixArg = optarg;
            break;
        case kOut:
            options->outDir = optarg;
            break;
        case kTheatre:
            options->theatre = optarg;
            break;
        case kSize:
            if (!ParseSize(optarg, &options->size)) return kExitUsage;
            break;
        default:  // -h, -V or a bad option
            return terminal::CommonOption(kProgram, c);
        }
    }
    if (optind < argc) return terminal::UnexpectedArgument(kProgram, argv[optind]);
    return std::nullopt;
}

// The prefix to draw from: --prefix, else $WINEPREFIX, else ~/.wine, taken
// in. False, with the message, when it cannot be used.
bool TakePrefix(const char* prefixArg, std::string* prefix) {
    std::string error;
    *prefix = platform::posix::ChoosePrefix(prefixArg);
    if (!platform::posix::UsePrefix(*prefix, &error)) {
        std::fprintf(stderr, "theatre-preview: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The files of the theatre to draw, in the prefix's JF18, and whether there
// is a JF15 for the grid; the status to exit with, after the message, when
// there is no JF18 or no converted theatre.
std::optional<int> FindTheatre(const Options& options, const std::string& prefix,
                               preview::TheatreFiles* files, bool* haveF15) {
    files->name = options.theatre;
    files->maxSize = options.size;
    char f18WorldPath[platform::kPathSize];
    char install[platform::kPathSize];
    if (!installation::ReadJF18Installation(f18WorldPath, install)) {
        std::fprintf(stderr,
                     "theatre-preview: the prefix has no JF18 installation (no WorldPath in %s)\n",
                     installation::kF18Key);
        return kExitUsage;
    }
    files->theatreDir = std::string(install) + options.theatre + "\\";
    *haveF15 = ReadValue(installation::kF15Key, installation::kWorldPath, &files->f15Dir);
    // Before the conversion there is nothing of the theatre to draw: one line
    // that says so, rather than a refusal for each picture.
    if (!HasConvertedFile(*files)) {
        std::fprintf(stderr,
                     "theatre-preview: there is no converted theatre \"%s\" in %s (%s holds none "
                     "of its files): run zrv-iraq first\n",
                     options.theatre.c_str(), prefix.c_str(), files->theatreDir.c_str());
        return kExitRefused;
    }
    return std::nullopt;
}

bool MakeOutFolder(const std::string& outDir) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "theatre-preview: %s: %s\n", outDir.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

using Draw = bool (*)(const preview::TheatreFiles&, preview::Picture*, std::string*);

// The pictures, in the order they are written.
const Draw kDraws[] = {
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

// One picture drawn and written into `outDir`, its path printed; false, with
// the message, when it is left out.
bool DrawPicture(Draw draw, const preview::TheatreFiles& files, bool haveF15,
                 const std::string& outDir) {
    if (draw == preview::GridPicture && !haveF15) {
        std::fprintf(stderr,
                     "theatre-preview: the prefix has no JF15 installation (no WorldPath in %s)\n",
                     installation::kF15Key);
        return false;
    }
    preview::Picture picture;
    std::string error;
    if (!draw(files, &picture, &error)) {
        std::fprintf(stderr, "theatre-preview: %s\n", error.c_str());
        return false;
    }
    const std::string path = (std::filesystem::path(outDir) / picture.file).string();
    if (!preview::WritePng(path, picture.image, &error)) {
        std::fprintf(stderr, "theatre-preview: %s\n", error.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

int DrawPictures(const preview::TheatreFiles& files, bool haveF15, const std::string& outDir) {
    int written = 0, refused = 0;
    for (Draw draw : kDraws) {
        if (DrawPicture(draw, files, haveF15, outDir))
            ++written;
        else
            ++refused;
    }
    if (refused > 0)
        std::fprintf(stderr, "theatre-preview: %d pictures written, %d left out\n", written,
                     refused);
    return refused == 0 ? kExitOk : kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
    terminal::HoldStandardDescriptors();
    terminal::NameProgram(kProgram, argv);
    Options options;
    if (const std::optional<int> exit = ParseOptions(argc, argv, &options)) return *exit;
    std::string prefix;
    if (!TakePrefix(options.prefixArg, &prefix)) return kExitUsage;
    preview::TheatreFiles files;
    bool haveF15 = false;
    if (const std::optional<int> exit = FindTheatre(options, prefix, &files, &haveF15))
        return *exit;
    if (!MakeOutFolder(options.outDir)) return kExitUsage;
    return DrawPictures(files, haveF15, options.outDir);
}
