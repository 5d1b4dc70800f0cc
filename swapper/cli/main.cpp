// quintrel: the swapper on a Wine prefix. Naming a theatre is selecting it in
// the list and pressing OK.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "installation/program_names.h"
#include "platform/posix/prefix.h"
#include "terminal/prefix_search.h"
#include "terminal/terminal_dialog.h"
#include "swapper/Swap.h"
#include "swapper/Theatres.h"
#include "swapper/TheatreStatus.h"
#include "swapper/cli/StatusReport.h"
#include "terminal/command_line.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitMessage = 1;
using terminal::kExitUsage;

enum class Mode { Swap, List, Status };

constexpr const char* kUsage =
    "Usage: quintrel [-p DIR] [--without-data-files] [THEATRE]\n"
    "       quintrel [-p DIR] --list | --status\n"
    "       quintrel --help | --version\n";

constexpr const char* kHelp =
    "Makes THEATRE (\"iraq\" or \"ncape\") JF18's active theatre in a Wine prefix,\n"
    "as selecting it in Quintrel.exe and pressing OK does. Without THEATRE and\n"
    "with a terminal on standard input it offers the list and reads a choice.\n"
    "\n"
    "Options:\n"
    "  -p, --prefix DIR  the Wine prefix (default: $WINEPREFIX, else ~/.wine)\n"
    "      --list        print the theatres, one a line, in the list's order\n"
    "      --status      print JF18's active theatre and whether its data files\n"
    "                    and wrapper.dll's side names match it, and what the\n"
    "                    converter's backup (iraq\\backup\\) holds for\n"
    "                    zrv-iraq --uninstall\n"
    "      --without-data-files\n"
    "                    switch to a theatre that lacks some of fence.dat,\n"
    "                    ncapelab.dat and sdefmape.bmp all the same: JF18 keeps\n"
    "                    its copies of those (without it, nothing is changed)\n"
    "  -h, --help        print this help and exit\n"
    "  -V, --version     print the version and exit\n"
    "\n"
    "When ~/.wine lacks JF18 and neither DIR nor $WINEPREFIX is given, the\n"
    "prefixes of Lutris, Bottles, PlayOnLinux, CrossOver, Steam and winetricks are\n"
    "searched; those holding the games are named, never used unasked.\n"
    "\n"
    "Messages go to standard error, one a line.\n"
    "Exit status: 0 done (--status: everything matches), 1 a message was shown\n"
    "(--status: something does not match), 2 bad usage or not a Wine prefix.\n";

constexpr terminal::ProgramUsage kProgram = {"quintrel", kUsage, kHelp};

// Reads a choice from the terminal: a number or a name of the list. False for
// Cancel (an empty line or the end of input).
bool ChooseInteractively(std::string* choice) {
    std::printf("Please select an active theatre for JF18...\n");
    int number = 0;
    for (const char* entry : swapper::kTheatresAsListed) std::printf("  %d  %s\n", ++number, entry);
    for (;;) {
        std::printf("Theatre (number or name, empty line to cancel): ");
        std::fflush(stdout);
        char line[256];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::printf("\n");
            return false;
        }
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        if (text.empty()) return false;
        for (std::size_t i = 0; i < sizeof swapper::kTheatresAsListed / sizeof(const char*); ++i) {
            if (text == swapper::kTheatresAsListed[i] || text == std::to_string(i + 1)) {
                *choice = swapper::kTheatresAsListed[i];
                return true;
            }
        }
        std::printf("\"%s\" is not in the list.\n", text.c_str());
    }
}

// False, with a message on standard error, when what was printed on standard
// output did not reach it (a closed pipe, a full disk).
bool OutputWritten() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "quintrel: standard output could not be written: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
    return false;
}

struct Request {
    const char* prefixArg = nullptr;
    const char* theatre = nullptr;  // none: chosen on the terminal
    Mode mode = Mode::Swap;
    bool withoutDataFiles = false;
};

// The options and the theatre into `request`; the status to exit with when
// they end the program (--help, --version, bad usage).
std::optional<int> ParseOptions(int argc, char** argv, Request* request) {
    enum { kList = 256, kStatus, kWithoutDataFiles };
    static const option kOptions[] = {
        {"prefix", required_argument, nullptr, 'p'},
        {"list", no_argument, nullptr, kList},
        {"status", no_argument, nullptr, kStatus},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"without-data-files", no_argument, nullptr, kWithoutDataFiles},
        {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "p:hV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'p':
            request->prefixArg = optarg;
            break;
        case kList:
            request->mode = Mode::List;
            break;
        case kStatus:
            request->mode = Mode::Status;
            break;
        case kWithoutDataFiles:
            request->withoutDataFiles = true;
            break;
        default:  // -h, -V or a bad option
            return terminal::CommonOption(kProgram, c);
        }
    }
    if (optind < argc) request->theatre = argv[optind++];
    if (optind < argc) return terminal::UnexpectedArgument(kProgram, argv[optind]);
    return std::nullopt;
}

// False, with the message, for a theatre given where none is taken or one
// that is not in the list.
bool TheatreAccepted(const Request& request) {
    if (request.theatre != nullptr && request.mode != Mode::Swap) {
        std::fprintf(stderr, "quintrel: a theatre cannot be given with --list or --status\n");
        return false;
    }
    if (request.withoutDataFiles && request.mode != Mode::Swap) {
        std::fprintf(stderr,
                     "quintrel: --without-data-files goes with a switch, not with --list "
                     "or --status\n");
        return false;
    }
    if (request.theatre != nullptr && !swapper::IsListedTheatre(request.theatre)) {
        std::fprintf(stderr, "quintrel: '%s' is not in the list (iraq, ncape)\n", request.theatre);
        return false;
    }
    return true;
}

int ListTheatres() {
    for (const char* entry : swapper::kTheatresAsListed) std::puts(entry);
    return OutputWritten() ? kExitOk : kExitMessage;
}

int ReportStatus() {
    const swapper::TheatreStatus status = swapper::ReadTheatreStatus();
    swapper::PrintStatus(status, stdout);
    return OutputWritten() && status.Consistent() ? kExitOk : kExitMessage;
}

// The switch to `theatre`, or to the one chosen on the terminal when it is
// none. A theatre that lacks data files is switched only when asked for.
int Swap(const char* theatre, bool withoutDataFiles) {
    std::string chosen;
    if (theatre == nullptr) {
        if (!::isatty(STDIN_FILENO)) {
            std::fprintf(stderr,
                         "quintrel: name a theatre (iraq or ncape); standard input is "
                         "not a terminal to choose from\n");
            return kExitUsage;
        }
        if (!ChooseInteractively(&chosen)) return kExitOk;  // Cancel: nothing changes
        theatre = chosen.c_str();
    }
    std::snprintf(swapper::SelectedTheatre, sizeof swapper::SelectedTheatre, "%s", theatre);
    // The swapper's notes go with its messages, to standard error.
    terminal::TerminalDialog dialog({}, stderr, stderr);
    swapper::RunSwap(dialog, [&](const std::string& warning) {
        if (withoutDataFiles) return true;
        dialog.ShowMessage((warning + "\nJF18's theatre was not changed. To switch to " + theatre +
                            " all the same, run quintrel with --without-data-files.")
                               .c_str(),
                           platform::MessageKind::Warning);
        return false;
    });
    dialog.Finish();
    return dialog.MessageCount() == 0 ? kExitOk : kExitMessage;
}

}  // namespace

int main(int argc, char** argv) {
    terminal::StartChangingProgram(kProgram, argv);
    installation::SetPrograms(installation::kLinuxProgramNames);
    Request request;
    if (const std::optional<int> exit = ParseOptions(argc, argv, &request)) return *exit;
    if (!TheatreAccepted(request)) return kExitUsage;
    if (request.mode == Mode::List) return ListTheatres();
    if (!terminal::TakeGamePrefix("quintrel", request.prefixArg, false)) return kExitUsage;
    if (request.mode == Mode::Status) return ReportStatus();
    return Swap(request.theatre, request.withoutDataFiles);
}
