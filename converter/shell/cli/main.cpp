// zrv-iraq: the converter on a Wine prefix. Running it is pressing Install.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "converter/shell/AboutText.h"
#include "converter/shell/Driver.h"
#include "platform/posix/prefix.h"
#include "platform/posix/terminal_dialog.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitStepFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(FILE* out) {
    std::fputs(
        "Usage: zrv-iraq [--prefix DIR]\n"
        "       zrv-iraq --about | --help | --version\n"
        "\n"
        "Adds JF15's \"iraq\" theatre to the JF18 installation of a Wine prefix,\n"
        "as the Install button of ZRV_Iraq.exe does. The prefix is DIR, else\n"
        "$WINEPREFIX, else ~/.wine.\n"
        "\n"
        "Log lines go to standard output, messages to standard error; the twelve\n"
        "progress bars are drawn on standard error when it is a terminal.\n"
        "Exit status: 0 done, 1 a step failed, 2 bad usage or not a Wine prefix.\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    const char* prefixArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            PrintUsage(stdout);
            return kExitOk;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::puts("zrv-iraq 2.00");
            return kExitOk;
        }
        if (std::strcmp(arg, "--about") == 0) {
            for (const char* line : kAboutLabelLines) std::puts(line);
            for (const char* line : kAboutListLines) std::puts(line);
            return kExitOk;
        }
        if (std::strcmp(arg, "--prefix") == 0 && i + 1 < argc) {
            prefixArg = argv[++i];
        } else if (std::strncmp(arg, "--prefix=", 9) == 0) {
            prefixArg = arg + 9;
        } else {
            std::fprintf(stderr, "zrv-iraq: unknown argument '%s'\n", arg);
            PrintUsage(stderr);
            return kExitUsage;
        }
    }

    std::string error;
    if (!platform::posix::UsePrefix(platform::posix::ChoosePrefix(prefixArg), &error)) {
        std::fprintf(stderr, "zrv-iraq: %s\n", error.c_str());
        return kExitUsage;
    }

    std::vector<std::pair<int, std::string>> bars;
    for (int n = 1; n <= 12; ++n) bars.emplace_back(kFirstBarId + n, "Step " + std::to_string(n));
    platform::posix::TerminalDialog dialog(std::move(bars));
    const int32_t status = RunDriver(dialog, kConverterSteps, kConverterStepCount);
    dialog.Finish();
    return status == 0 ? kExitOk : kExitStepFailed;
}
