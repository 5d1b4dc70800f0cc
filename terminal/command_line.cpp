#include "terminal/command_line.h"

#include <cstdio>

#include "zrv_version.h"

namespace terminal {

void NameProgram(const ProgramUsage& program, char** argv) {
    argv[0] = const_cast<char*>(program.name);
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
        std::printf("%s %s\n", program.name, ZRV_VERSION_TEXT);
        return 0;
    default:
        return BadUsage(program);
    }
}

}  // namespace terminal
