// zrv-iraq: the converter on a Wine prefix. Running it is pressing Install.
#include <getopt.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "converter/shell/AboutText.h"
#include "converter/install/PrepareRun.h"
#include "converter/shell/Driver.h"
#include "converter/undo/Uninstall.h"
#include "platform/posix/prefix.h"
#include "platform/posix/prefix_search.h"
#include "terminal/command_line.h"
#include "terminal/terminal_dialog.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitStepFailed = 1;
using terminal::kExitUsage;
constexpr int kExitLogNotWritten = 3;

constexpr const char* kUsage =
    "Usage: zrv-iraq [-q] [-p DIR] [--uninstall]\n"
    "       zrv-iraq --find-prefixes | --about | --help | --version\n";

constexpr const char* kHelp =
    "Adds JF15's \"iraq\" theatre to the JF18 installation of a Wine prefix,\n"
    "as the Install button of ZRV_Iraq.exe does.\n"
    "\n"
    "Options:\n"
    "  -p, --prefix DIR     the Wine prefix (default: $WINEPREFIX, else ~/.wine)\n"
    "  -q, --quiet          draw no progress bars\n"
    "      --uninstall      give JF18 back as it was before the first conversion\n"
    "      --find-prefixes  list the Wine prefixes that hold JF18 or JF15, and exit\n"
    "      --about          print the About box's texts and exit\n"
    "  -h, --help           print this help and exit\n"
    "  -V, --version        print the version and exit\n"
    "\n"
    "When ~/.wine lacks the games and neither DIR nor $WINEPREFIX is given, the\n"
    "prefixes of Lutris, Bottles, PlayOnLinux, CrossOver, Steam and winetricks are\n"
    "searched; those holding the games are named, never used unasked.\n"
    "\n"
    "Before it replaces one of JF18's own files (object files in ncape\\objects),\n"
    "the converter keeps the original once in the new theatre's backup folder,\n"
    "JF18\\iraq\\backup\\, with a record of every file it creates outside iraq.\n"
    "--uninstall puts the originals back byte for byte and removes the files the\n"
    "converter wrote and the folders left empty; files the player put there stay\n"
    "and are named. It is refused while iraq is JF18's active theatre (run\n"
    "'quintrel ncape' first); an undo that was stopped is completed by running it\n"
    "again.\n"
    "\n"
    "Log lines go to standard output, messages to standard error; the twelve\n"
    "progress bars are drawn on standard error when it is a terminal.\n"
    "Exit status: 0 done, 1 a step failed or another run is in progress\n"
    "(--uninstall: refused or stopped), 2 bad usage or not a Wine prefix,\n"
    "3 done but the log could not be written.\n";

constexpr terminal::ProgramUsage kProgram = {"zrv-iraq", kUsage, kHelp};

// The prefixes holding the games: $WINEPREFIX, ~/.wine and the launchers'.
int FindPrefixes() {
    const char* home = std::getenv("HOME");
    std::vector<platform::posix::GamePrefix> found;
    if (const char* env = std::getenv("WINEPREFIX"); env != nullptr && *env != '\0')
        found.push_back(platform::posix::GamesIn(env));
    if (home != nullptr && *home != '\0') {
        found.push_back(platform::posix::GamesIn(std::string(home) + "/.wine"));
        for (auto& games : platform::posix::FindGamePrefixes(home)) found.push_back(games);
    }
    int listed = 0;
    std::set<std::string> seen;
    for (const auto& games : found) {
        if (!(games.hasF18 || games.hasF15) || !seen.insert(games.dir).second) continue;
        std::printf("%s in %s\n", platform::posix::GamesText(games).c_str(), games.dir.c_str());
        ++listed;
    }
    if (listed == 0) {
        std::fputs(
            "zrv-iraq: no Wine prefix holds JF18 or JF15 ($WINEPREFIX, ~/.wine and the "
            "game launchers' folders looked at)\n",
            stderr);
        return kExitStepFailed;
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (zrv-iraq | head) must not stop the steps
    // half way: the log write fails instead, and that is reported at the end.
    std::signal(SIGPIPE, SIG_IGN);
    const char* prefixArg = nullptr;
    bool quiet = false;
    bool uninstall = false;
    enum { kAbout = 256, kFindPrefixes, kUninstall };
    static const option kOptions[] = {
        {"prefix", required_argument, nullptr, 'p'},
        {"quiet", no_argument, nullptr, 'q'},
        {"about", no_argument, nullptr, kAbout},
        {"find-prefixes", no_argument, nullptr, kFindPrefixes},
        {"uninstall", no_argument, nullptr, kUninstall},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    terminal::NameProgram(kProgram, argv);
    for (int c; (c = getopt_long(argc, argv, "p:qhV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'p':
            prefixArg = optarg;
            break;
        case 'q':
            quiet = true;
            break;
        case kFindPrefixes:
            return FindPrefixes();
        case kUninstall:
            uninstall = true;
            break;
        case kAbout:
            for (const char* line : kAboutLabelLines) std::puts(line);
            for (const char* line : kAboutListLines) std::puts(line);
            return kExitOk;
        default:  // -h, -V or a bad option
            return terminal::CommonOption(kProgram, c);
        }
    }
    if (optind < argc) return terminal::UnexpectedArgument(kProgram, argv[optind]);

    if (const std::string elsewhere = platform::posix::PrefixElsewhere(prefixArg, true);
        !elsewhere.empty()) {
        std::fprintf(stderr, "zrv-iraq: %s\n", elsewhere.c_str());
        return kExitUsage;
    }
    std::string error;
    if (!platform::posix::UsePrefix(platform::posix::ChoosePrefix(prefixArg), &error)) {
        std::fprintf(stderr, "zrv-iraq: %s\n", error.c_str());
        return kExitUsage;
    }

    if (uninstall) {
        terminal::TerminalDialog dialog;
        platform::RunLock lock;
        if (!PrepareConverterRun(dialog, &lock)) {
            dialog.Finish();
            return kExitStepFailed;
        }
        const undo::UndoResult result = undo::UninstallConversion(dialog, IDC_LOG, &lock);
        dialog.Finish();
        const bool done =
            result == undo::UndoResult::Done || result == undo::UndoResult::NothingToUndo;
        if (dialog.LogError() != 0) {
            std::fprintf(stderr, "zrv-iraq: the log could not be written to standard output: %s\n",
                         std::strerror(dialog.LogError()));
            if (done) return kExitLogNotWritten;
        }
        return done ? kExitOk : kExitStepFailed;
    }

    std::vector<std::pair<int, std::string>> bars;
    if (!quiet)
        for (int n = 1; n <= 12; ++n) bars.emplace_back(BarId(n), "Step " + std::to_string(n));
    terminal::TerminalDialog dialog(std::move(bars));
    platform::RunLock lock;
    if (!PrepareConverterRun(dialog, &lock)) {
        dialog.Finish();
        return kExitStepFailed;
    }
    const int32_t status = RunDriver(dialog, kConverterSteps, kConverterStepCount);
    dialog.Finish();
    if (dialog.LogError() != 0) {
        std::fprintf(stderr, "zrv-iraq: the log could not be written to standard output: %s\n",
                     std::strerror(dialog.LogError()));
        if (status == 0) return kExitLogNotWritten;
    }
    return status == 0 ? kExitOk : kExitStepFailed;
}
