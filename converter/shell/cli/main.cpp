// zrv-iraq: the converter on a Wine prefix. Running it is pressing Install.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "converter/framework/Driver.h"
#include "converter/install/PrepareRun.h"
#include "converter/shell/AboutText.h"
#include "converter/undo/Uninstall.h"
#include "installation/install_folder.h"
#include "installation/program_names.h"
#include "installation/theatre_layout.h"
#include "platform/held_folders.h"
#include "platform/path_text.h"
#include "platform/posix/prefix.h"
#include "terminal/command_line.h"
#include "terminal/host_paths.h"
#include "terminal/prefix_search.h"
#include "terminal/terminal_dialog.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitStepFailed = 1;
using terminal::kExitUsage;
// The work itself succeeded and only its log was lost; ExitStatus picks this. The 2 that the help
// text lists is returned through terminal::kExitUsage.
constexpr int kExitLogNotWritten = 3;

constexpr const char* kUsage =
    "Usage: zrv-iraq [-q] [-p DIR] [--uninstall]\n"
    "       zrv-iraq --find-prefixes | --about | --help | --version\n";

// The option list and the exit statuses here are plain text, tied by nothing to kOptions, "p:qhV"
// and the kExit constants, so a change to one of those has to be made here by hand as well.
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
    // HOME may be unset, and building a std::string from a null pointer is undefined, so both uses
    // of it stay behind the check below.
    const char* home = std::getenv("HOME");
    std::vector<terminal::GamePrefix> found;
    // A WINEPREFIX that is set but empty counts as unset.
    if (const char* env = std::getenv("WINEPREFIX"); env != nullptr && *env != '\0')
        found.push_back(terminal::GamesIn(env));
    if (home != nullptr && *home != '\0') {
        found.push_back(terminal::GamesIn(std::string(home) + "/.wine"));
        for (auto& games : terminal::FindGamePrefixes(home)) found.push_back(games);
    }
    int listed = 0;
    std::set<std::string> seen;
    for (const auto& games : found) {
        // The order of the two tests matters: a prefix without games is skipped before its folder
        // enters the set. A folder found twice, say when WINEPREFIX names ~/.wine, is printed
        // once, at its first place in the list. Folders are compared as text.
        if (!(games.hasF18 || games.hasF15) || !seen.insert(games.dir).second) continue;
        std::printf("%s in %s\n", terminal::GamesText(games).c_str(), games.dir.c_str());
        ++listed;
    }
    // An empty result ends with status 1 and its message goes to standard error, so a script sees
    // no lines on standard output and can test the status.
    if (listed == 0) {
        std::fputs(
            "zrv-iraq: no Wine prefix holds JF18 or JF15 ($WINEPREFIX, ~/.wine and the "
            "game launchers' folders looked at)\n",
            stderr);
        return kExitStepFailed;
    }
    return kExitOk;
}

// `path` as one shell word in single quotes, a quote in it written '\''.
std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the path closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What a player does after a conversion, which the Windows program leaves to
// its pages: the three data files come from elsewhere, into the new theatre's
// folder on the host, and then the swapper makes it JF18's active theatre.
// Both paths are quoted, so that a folder with blanks is one word to copy.
void PrintNextSteps(const char* prefixArg) {
    char worldPath[platform::kPathSize] = {};
    char install[platform::kPathSize] = {};
    std::string folder;
    if (installation::ReadJF18Installation(worldPath, install)) {
        const std::string theatre = std::string(install) + installation::kTheatre + "\\";
        // With no host path to show, the folder stays empty and the general wording below takes
        // its place. That wording is prose and no path to copy, so it is not quoted.
        if (auto host = terminal::HostPathToShow(theatre)) folder = Quoted(*host);
    }
    if (folder.empty()) folder = "the new theatre's folder, JF18\\iraq\\";
    std::string swap = "quintrel iraq";
    // The prefix is repeated only when -p gave it: -p "/games/my wine" yields quintrel --prefix
    // '/games/my wine' iraq. Without -p the short command is printed.
    if (prefixArg != nullptr) swap = "quintrel --prefix " + Quoted(prefixArg) + " iraq";
    std::fprintf(stderr,
                 "\n"
                 "Next: the converter does not make the theatre's three data files, fence.dat,\n"
                 "ncapelab.dat and sdefmape.bmp (Step 7 names sdefmape.bmp, but writes no\n"
                 "bitmap). Place your own copies of them by hand into\n"
                 "  %s\n"
                 "then make the new theatre JF18's active one:\n"
                 "  %s\n",
                 folder.c_str(), swap.c_str());
}

struct Options {
    // Points into argv and is not owned; null means that no -p was given. When -p is repeated, the
    // last one counts.
    const char* prefixArg = nullptr;
    bool quiet = false;
    bool uninstall = false;
};

// The options into `options`; the status to exit with when they end the
// program (--find-prefixes, --about, --help, --version, bad usage).
std::optional<int> ParseOptions(int argc, char** argv, Options* options) {
    // Options without a short letter get values from 256 up, beyond any character code, so they
    // cannot collide with 'p', 'q', 'h' or 'V' in the switch.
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
    // Options take effect in the order given: one that ends the program returns at once, and
    // whatever follows it is not looked at. So --about --uninstall prints the texts and exits with
    // 0.
    for (int c; (c = getopt_long(argc, argv, "p:qhV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'p':
            options->prefixArg = optarg;
            break;
        case 'q':
            options->quiet = true;
            break;
        case kFindPrefixes:
            return FindPrefixes();
        case kUninstall:
            // Only noted here, so that a -p or -q after it is still read; main starts the undo.
            options->uninstall = true;
            break;
        case kAbout:
            for (const char* line : kAboutLabelLines) std::puts(line);
            for (const char* line : kAboutListLines) std::puts(line);
            return kExitOk;
        default:  // -h, -V or a bad option
            return terminal::CommonOption(kProgram, c);
        }
    }
    // Once the loop is done, optind is the index of the first argument that is no option; the
    // program takes none.
    if (optind < argc) return terminal::UnexpectedArgument(kProgram, argv[optind]);
    return std::nullopt;
}

// The status of a run that ended `done` or not, once the dialog is finished:
// a log that could not be written is named, and turns done into status 3.
int ExitStatus(bool done, const terminal::TerminalDialog& dialog) {
    // A failed run keeps status 1 even when its log was lost too; only a run that was done
    // changes, from 0 to 3.
    if (dialog.LogError() != 0) {
        std::fprintf(stderr, "zrv-iraq: the log could not be written to standard output: %s\n",
                     std::strerror(dialog.LogError()));
        if (done) return kExitLogNotWritten;
    }
    return done ? kExitOk : kExitStepFailed;
}

int Uninstall() {
    terminal::TerminalDialog dialog;
    dialog.ShowHostPathsInLog();
    platform::HeldFolders held;  // let go when the run ends
    // Locals are destroyed in reverse order, so the lock goes first, then the held folders, and
    // the dialog last.
    platform::RunLock lock;
    if (!PrepareConverterRun(dialog, &lock)) {
        dialog.Finish();
        return kExitStepFailed;
    }
    const undo::UndoResult result = undo::UninstallConversion(dialog, IDC_LOG, &lock);
    dialog.Finish();
    // Nothing to undo counts as done, so a second --uninstall after a complete one does not fail
    // for that reason.
    return ExitStatus(result == undo::UndoResult::Done || result == undo::UndoResult::NothingToUndo,
                      dialog);
}

// The twelve steps, with their bars unless `quiet`.
int Convert(const char* prefixArg, bool quiet) {
    std::vector<std::pair<int, std::string>> bars;
    // The numbers 1 to 12 must match those in kConverterSteps, whose bars are found through BarId
    // too. With quiet the list stays empty and the dialog gets no bars.
    if (!quiet)
        for (int n = 1; n <= 12; ++n) bars.emplace_back(BarId(n), "Step " + std::to_string(n));
    terminal::TerminalDialog dialog(std::move(bars));
    platform::HeldFolders held;  // let go when the run ends
    platform::RunLock lock;
    if (!PrepareConverterRun(dialog, &lock)) {
        dialog.Finish();
        return kExitStepFailed;
    }
    // The failing step's own status, such as -905, is only compared with 0 here; the process exits
    // with 1 whichever step failed.
    const int32_t status = RunDriver(dialog, kConverterSteps, kConverterStepCount, &lock);
    dialog.Finish();
    // Printed after Finish, so the text follows the finished dialog, and only when every step
    // returned 0.
    if (status == 0) PrintNextSteps(prefixArg);
    return ExitStatus(status == 0, dialog);
}

}  // namespace

// The options are parsed before a prefix is taken, so --help, --about and --find-prefixes work
// where there is no usable Wine prefix. Both Uninstall and Convert run only after TakeGamePrefix
// has succeeded; when it fails, the program ends with the usage status and no step has run.
int main(int argc, char** argv) {
    terminal::StartChangingProgram(kProgram, argv);
    installation::SetPrograms(installation::kLinuxProgramNames);
    Options options;
    if (const std::optional<int> exit = ParseOptions(argc, argv, &options)) return *exit;
    if (!terminal::TakeGamePrefix("zrv-iraq", options.prefixArg, true)) return kExitUsage;
    return options.uninstall ? Uninstall() : Convert(options.prefixArg, options.quiet);
}
