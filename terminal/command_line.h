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

// Called first in main: each of descriptors 0, 1 and 2 that the program was
// started without (`>&-`) is taken by /dev/null, opened the other way round
// so that reading or writing it fails as on the closed descriptor. Else the
// first file the program opens (the run lock) gets the number, and the log.
void HoldStandardDescriptors();

// Makes getopt's messages name the program however it was started.
void NameProgram(const ProgramUsage& program, char** argv);

// The start of a program that changes the games' files: HoldStandardDescriptors,
// then SIGPIPE ignored, so that a reader that goes away (`| head`) cannot stop
// a change half way (the failed write is reported instead), then NameProgram.
void StartChangingProgram(const ProgramUsage& program, char** argv);

// The usage and the pointer to --help on standard error; kExitUsage.
int BadUsage(const ProgramUsage& program);

// "<name>: unexpected argument '<argument>'", then BadUsage.
int UnexpectedArgument(const ProgramUsage& program, const char* argument);

// What an option the program does not handle itself comes to: -h prints the
// help and -V the version (status 0); anything else is BadUsage.
int CommonOption(const ProgramUsage& program, int option);

}  // namespace terminal
