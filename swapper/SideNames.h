// The second half of the swapper's OK handler: the four side names that
// follow the "Briefing Summary Text%0" entry of wrapper.dll's message table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "installation/side_names.h"
#include "platform/dialog.h"

namespace swapper {

// The key entry and the two blocks, as JF18's installation holds them.
using installation::BriefingKeyEntry;
using installation::FindBriefingKey;
using installation::kIraqSideNameTable;
using installation::kKeyEntryBytes;
using installation::kKeyNotFound;
using installation::kNcapeSideNameTable;
using installation::kSideNameTableBytes;
using installation::SideNameTable;

// The block written for `theatre`: the Gulf names for "iraq", else the northern ones.
const SideNameTable& SideNameTableFor(const char* theatre);

// Finds where the side names stand in wrapper.dll at `wrapperPath`
// (TheatrePaths::wrapper) without changing the file: false after the
// message that says what is wrong ("Trouble finding wrapper.dll", "couldn't
// file keyphrase", ...).
bool FindSideNames(platform::Dialog& dialog, const char* wrapperPath, std::size_t* keyPosition);

// Clears wrapper.dll's read-only attribute and writes the 64 bytes for
// `theatre` after the key at `keyPosition`; false after its message, which
// names the system's reason when the write itself fails. `reachedWrite`, when
// given, says whether it came as far as the write: until then the file's
// bytes are as they were.
bool WriteSideNames(platform::Dialog& dialog, const char* theatre, const char* wrapperPath,
                    std::size_t keyPosition, bool* reachedWrite = nullptr);

// Makes wrapper.dll ready for the patch before anything else is changed:
// clears a read-only attribute (its attributes before go to `attributes`, to
// be put back should the switch not complete) and opens the file for
// writing. False after "Trouble finding wrapper.dll" or "Trouble opening
// wrapper.dll", with the attribute as it was.
bool ReadyForPatch(platform::Dialog& dialog, const char* wrapperPath, uint32_t* attributes);

// The 64 bytes after the key at `keyPosition` as the file holds them now.
bool ReadSideNameBlock(const char* wrapperPath, std::size_t keyPosition, SideNameTable& block);

// Writes `block` back after the key at `keyPosition`, without a message:
// false when it could not be written whole.
bool PutBackSideNames(const char* wrapperPath, std::size_t keyPosition, const SideNameTable& block);

// FindSideNames, then WriteSideNames. Every failure is reported in one
// message; the file changes only in the final write.
void PatchSideNames(platform::Dialog& dialog, const char* theatre, const char* wrapperPath);

}  // namespace swapper
