// theatre-sample: writes a complete synthetic installation of JF15 and JF18
// into a new Wine prefix, the same bytes for the same seed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/theatre-sample/Sample.h"

namespace {

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage: theatre-sample [--seed N] [--data DATADIR] [--quiet] DIR\n"
        "\n"
        "Writes a Wine prefix in DIR with JF15 (theatre \"iraq\") and JF18 (theatre\n"
        "\"ncape\") installed, for zrv-iraq and quintrel to work on. The three data\n"
        "files that a player places into the converted theatre by hand (fence.dat,\n"
        "ncapelab.dat, sdefmape.bmp) go to DATADIR, by default the folder\n"
        "\"iraq-data\" beside DIR. The same seed (default 1) gives the same bytes.\n"
        "DIR must be new, empty, or written by theatre-sample before.\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    sample::SampleOptions options;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(arg, "--seed") == 0 && i + 1 < argc) {
            char* end = nullptr;
            options.seed = std::strtoull(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0') {
                std::fprintf(stderr, "theatre-sample: the seed must be a number, not '%s'\n",
                             argv[i]);
                return 2;
            }
        } else if (std::strcmp(arg, "--data") == 0 && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else if (std::strcmp(arg, "--quiet") == 0) {
            quiet = true;
        } else if (arg[0] == '-' || !options.prefix.empty()) {
            std::fprintf(stderr, "theatre-sample: unexpected argument '%s'\n", arg);
            PrintUsage(stderr);
            return 2;
        } else {
            options.prefix = arg;
        }
    }
    if (options.prefix.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    if (options.dataDir.empty()) {
        const std::filesystem::path dir =
            std::filesystem::absolute(options.prefix).lexically_normal();
        const std::filesystem::path parent =
            dir.has_filename() ? dir.parent_path() : dir.parent_path().parent_path();
        options.dataDir = (parent / "iraq-data").string();
    }
    std::string error;
    auto progress = [quiet](const std::string& line) {
        if (!quiet) std::fprintf(stderr, "theatre-sample: %s\n", line.c_str());
    };
    if (!sample::WriteSample(options, progress, &error)) {
        std::fprintf(stderr, "theatre-sample: %s\n", error.c_str());
        return 1;
    }
    if (!quiet)
        std::fprintf(stderr, "theatre-sample: prefix %s, data files %s\n", options.prefix.c_str(),
                     options.dataDir.c_str());
    return 0;
}
