// zrv-iraq: the converter on a Wine prefix. Running it is pressing Install.
#include <getopt.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "converter/shell/AboutText.h"
#include "converter/shell/Driver.h"
#include "platform/posix/prefix.h"
#include "terminal/terminal_dialog.h"
#include "zrv_version.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitStepFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: zrv-iraq [-q] [-p DIR]\n"
    "       zrv-iraq --about | --help | --version\n";

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "Adds JF15's \"iraq\" theatre to the JF18 installation of a Wine prefix,\n"
        "as the Install button of ZRV_Iraq.exe does.\n"
        "\n"
        "Options:\n"
        "  -p, --prefix DIR  the Wine prefix (default: $WINEPREFIX, else ~/.wine)\n"
        "  -q, --quiet       draw no progress bars\n"
        "      --about       print the About box's texts and exit\n"
        "  -h, --help        print this help and exit\n"
        "  -V, --version     print the version and exit\n"
        "\n"
        "Log lines go to standard output, messages to standard error; the twelve\n"
        "progress bars are drawn on standard error when it is a terminal.\n"
        "Exit status: 0 done, 1 a step failed, 2 bad usage or not a Wine prefix.\n",
        stdout);
}

// getopt has named the option; the usage follows it.
int BadUsage() {
    std::fputs(kUsage, stderr);
    std::fputs("Try 'zrv-iraq --help' for more information.\n", stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const char* prefixArg = nullptr;
    bool quiet = false;
    enum { kAbout = 256 };
    static const option kOptions[] = {
        {"prefix", required_argument, nullptr, 'p'}, {"quiet", no_argument, nullptr, 'q'},
        {"about", no_argument, nullptr, kAbout},     {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0},
    };
    argv[0] = const_cast<char*>("zrv-iraq");  // getopt's messages name the program
    for (int c; (c = getopt_long(argc, argv, "p:qhV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'p':
            prefixArg = optarg;
            break;
        case 'q':
            quiet = true;
            break;
        case 'h':
            PrintHelp();
            return kExitOk;
        case 'V':
            std::puts("zrv-iraq " ZRV_VERSION_TEXT);
            return kExitOk;
        case kAbout:
            for (const char* line : kAboutLabelLines) std::puts(line);
            for (const char* line : kAboutListLines) std::puts(line);
            return kExitOk;
        default:
            return BadUsage();
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "zrv-iraq: unexpected argument '%s'\n", argv[optind]);
        return BadUsage();
    }

    std::string error;
    if (!platform::posix::UsePrefix(platform::posix::ChoosePrefix(prefixArg), &error)) {
        std::fprintf(stderr, "zrv-iraq: %s\n", error.c_str());
        return kExitUsage;
    }

    std::vector<std::pair<int, std::string>> bars;
    if (!quiet)
        for (int n = 1; n <= 12; ++n) bars.emplace_back(BarId(n), "Step " + std::to_string(n));
    terminal::TerminalDialog dialog(std::move(bars));
    const int32_t status = RunDriver(dialog, kConverterSteps, kConverterStepCount);
    dialog.Finish();
    return status == 0 ? kExitOk : kExitStepFailed;
}
