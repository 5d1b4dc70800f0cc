// The two programs as the player starts them, for the messages that send the
// player to one of them. The Windows programs' names unless a front end sets
// another table once, before its first message (the Linux commands do).
#pragma once

namespace installation {

struct ProgramNames {
    const char* converter;    // "Run ZRV_Iraq first."
    const char* swapper;      // "Another run of ZRV_Iraq or Quintrel ..."
    const char* chooseNcape;  // what makes ncape JF18's active theatre again
    const char* chooseIraq;   // what makes the converted theatre the active one
};

constexpr ProgramNames kWindowsProgramNames = {
    "ZRV_Iraq", "Quintrel", "run Quintrel and choose ncape", "run Quintrel and choose iraq"};
constexpr ProgramNames kLinuxProgramNames = {"zrv-iraq", "quintrel", "run 'quintrel ncape'",
                                             "run 'quintrel iraq'"};

const ProgramNames& Programs();
void SetPrograms(const ProgramNames& names);

}  // namespace installation
