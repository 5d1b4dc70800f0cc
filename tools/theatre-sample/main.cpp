// theatre-sample: writes a complete synthetic installation of JF15 and JF18
// into a new Wine prefix, the same bytes for the same seed.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/theatre-sample/Sample.h"
#include "terminal/command_line.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
using terminal::kExitUsage;

constexpr const char* kUsage =
    "Usage: theatre-sample [-q] [--seed N] [--data DATADIR] DIR\n"
    "       theatre-sample --help | --version\n";

constexpr const char* kHelp =
    "Writes a Wine prefix in DIR with JF15 (theatre \"iraq\") and JF18 (theatre\n"
    "\"ncape\") installed, for zrv-iraq and quintrel to work on. The three data\n"
    "files that a player places into the converted theatre by hand (fence.dat,\n"
    "ncapelab.dat, sdefmape.bmp) go to DATADIR. The same seed gives the same bytes.\n"
    "DIR must be new, empty, or written by theatre-sample before.\n"
    "\n"
    "Options:\n"
    "  -p, --prefix DIR    the prefix to write, as an alternative to naming DIR\n"
    "      --seed N        the seed of the synthetic land (default 1)\n"
    "      --data DATADIR  where the three data files go (default: the folder\n"
    "                      \"iraq-data\" beside DIR)\n"
    "  -q, --quiet         print nothing while writing\n"
    "  -h, --help          print this help and exit\n"
    "  -V, --version       print the version and exit\n"
    "\n"
    "Progress goes to standard error, one line a part.\n"
    "Exit status: 0 written, 1 writing failed, 2 bad usage.\n";

constexpr terminal::ProgramUsage kProgram = {"theatre-sample", kUsage, kHelp};

}  // namespace

int main(int argc, char** argv) {
    terminal::HoldStandardDescriptors();
    sample::SampleOptions options;
    bool quiet = false;
    // Long options without a short form start at 256, above any character code, so they cannot be
    // mistaken for a letter option in the switch.
    enum { kSeed = 256, kData };
    static const option kOptions[] = {
        {"prefix", required_argument, nullptr, 'p'},
        {"seed", required_argument, nullptr, kSeed},
        {"data", required_argument, nullptr, kData},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    terminal::NameProgram(kProgram, argv);
    for (int c; (c = getopt_long(argc, argv, "p:qhV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'p':
            options.prefix = optarg;
            break;
        case kSeed: {
            char* end = nullptr;
            // strtoull stops at the first character it cannot use, so "12x" leaves end at the x
            // and is refused. An empty argument leaves end at the terminator too, hence the
            // separate test of *optarg.
            options.seed = std::strtoull(optarg, &end, 10);
            if (*optarg == '\0' || *end != '\0') {
                std::fprintf(stderr, "theatre-sample: the seed must be a number, not '%s'\n",
                             optarg);
                return kExitUsage;
            }
            break;
        }
        case kData:
            options.dataDir = optarg;
            break;
        case 'q':
            quiet = true;
            break;
        default:  // -h, -V or a bad option
            // Parsing ends here, so options are judged in order: a bad seed before --help is
            // reported instead of the help.
            return terminal::CommonOption(kProgram, c);
        }
    }
    // A plain argument counts as DIR only if -p gave none. With "-p a b" the b is left over, and
    // the next line turns it down.
    if (optind < argc && options.prefix.empty()) options.prefix = argv[optind++];
    if (optind < argc) return terminal::UnexpectedArgument(kProgram, argv[optind]);
    if (options.prefix.empty()) {
        std::fputs("theatre-sample: no prefix folder given\n", stderr);
        return terminal::BadUsage(kProgram);
    }
    if (options.dataDir.empty()) {
        // Made absolute first, so that a bare relative name also has a parent folder.
        const std::filesystem::path dir =
            std::filesystem::absolute(options.prefix).lexically_normal();
        // A path with a trailing slash has an empty last part, and its first parent_path only
        // drops the slash. Taking the parent twice makes /tmp/demo/ and /tmp/demo both lead to
        // /tmp/iraq-data; "." also ends in a slash once normalised.
        const std::filesystem::path parent =
            dir.has_filename() ? dir.parent_path() : dir.parent_path().parent_path();
        options.dataDir = (parent / "iraq-data").string();
    }
    std::string error;
    // --quiet silences progress and the closing summary, but errors are printed regardless.
    auto progress = [quiet](const std::string& line) {
        if (!quiet) std::fprintf(stderr, "theatre-sample: %s\n", line.c_str());
    };
    // The message printed on failure is whatever WriteSample left in error; main adds only the
    // program name.
    if (!sample::WriteSample(options, progress, &error)) {
        std::fprintf(stderr, "theatre-sample: %s\n", error.c_str());
        return kExitFailed;
    }
    if (!quiet)
        std::fprintf(stderr, "theatre-sample: prefix %s, data files %s\n", options.prefix.c_str(),
                     options.dataDir.c_str());
    return kExitOk;
}
