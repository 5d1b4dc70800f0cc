// The options every Linux program shares, the way getopt_long users expect
// them: -h/--help, -V/--version, and bad usage named with the usage.
#pragma once

namespace terminal {

constexpr int kExitUsage = 2;

struct ProgramUsage {
    const char* name;      // "zrv-iraq": getopt's messages and ours begin with it
    const char* synopsis;  // the "Usage: ..." lines
    const char* help;      // what --help prints after them
};

// Makes getopt's messages name the program however it was started.
void NameProgram(const ProgramUsage& program, char** argv);

// The usage and the pointer to --help on standard error; kExitUsage.
int BadUsage(const ProgramUsage& program);

// "<name>: unexpected argument '<argument>'", then BadUsage.
int UnexpectedArgument(const ProgramUsage& program, const char* argument);

// What an option the program does not handle itself comes to: -h prints the
// help and -V the version (status 0); anything else is BadUsage.
int CommonOption(const ProgramUsage& program, int option);

}  // namespace terminal
