/*
 * Holds what the command-line programs do alike at their start and for common options.
 * StartChangingProgram prepares descriptors, signals and the program's name before options are
 * parsed; the other functions print and return an exit status, leaving the exit to the caller.
 */
#include "terminal/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "zrv_version.h"

namespace terminal {

void HoldStandardDescriptors() {
    // Upwards, since open returns the lowest free number: with only 1 closed, 0 passes the test
    // and open returns 1.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: `fd` itself, those below it being open.
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held == fd) continue;
        if (held >= 0) ::close(held);
        std::_Exit(EXIT_FAILURE);  // no /dev/null: nothing safe to run with
    }
}

void NameProgram(const ProgramUsage& program, char** argv) {
    // Only the pointer is stored, so `name` must last as long as `argv` is used.
    argv[0] = const_cast<char*>(program.name);
}

void StartChangingProgram(const ProgramUsage& program, char** argv) {
    HoldStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
    NameProgram(program, argv);
}

int BadUsage(const ProgramUsage& program) {
    std::fputs(program.synopsis, stderr);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program.name);
    return kExitUsage;
}

int UnexpectedArgument(const ProgramUsage& program, const char* argument) {
    std::fprintf(stderr, "%s: unexpected argument '%s'\n", program.name, argument);
    return BadUsage(program);
}

int CommonOption(const ProgramUsage& program, int option) {
    switch (option) {
    case 'h':
        std::fputs(program.synopsis, stdout);
        std::fputs(program.help, stdout);
        return 0;
    case 'V':
        std::printf("%s (" ZRV_PRODUCT_NAME ") " ZRV_VERSION_TEXT "\n" ZRV_COPYRIGHT "\n",
                    program.name);
        return 0;
    // Includes getopt_long's '?', for which it has normally printed its own message already.
    default:
        return BadUsage(program);
    }
}

}  // namespace terminal
