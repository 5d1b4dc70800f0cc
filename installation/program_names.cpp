/*
 * Holds the current name table by pointer, so a table passed to SetPrograms must outlive its use.
 */
#include "installation/program_names.h"

namespace installation {
namespace {
const ProgramNames* current = &kWindowsProgramNames;
}  // namespace

const ProgramNames& Programs() { return *current; }
void SetPrograms(const ProgramNames& names) { current = &names; }

}  // namespace installation
