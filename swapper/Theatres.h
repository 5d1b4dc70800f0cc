// What the swapper knows about JF18: its two theatres and the three data
// files each theatre brings along (its registry key is installation/game_keys.h's).
#pragma once

#include "installation/active_theatre.h"
#include "platform/path_text.h"

#include <cstddef>

namespace swapper {

// Paths are composed by plain concatenation into buffers of this size.
constexpr std::size_t kPathSize = platform::kPathSize;

// The list entries in the order the dialog adds them; the list sorts them.
constexpr const char* kTheatreEntries[] = {installation::kOwnTheatre, installation::kTheatre};
constexpr std::size_t kTheatreEntryCount = sizeof kTheatreEntries / sizeof kTheatreEntries[0];

// The entries as a sorted list box shows them (ignoring case): "iraq", "ncape".
constexpr const char* kTheatresAsListed[] = {installation::kTheatre, installation::kOwnTheatre};

// The converted theatre; every other name switches back to JF18's own.
constexpr const char* kIraqTheatre = installation::kTheatre;

// Copied from the theatre directory into JF18's "data" directory, in this order.
using installation::kDataFileCount;
using installation::kDataFiles;

// The swapper has no log list: its notes (a data file a theatre lacks) go
// where the front end puts lines, quintrel's standard error.
constexpr int kNoteListId = 0;

// The name last selected in the list, empty until the first selection.
extern char SelectedTheatre[kPathSize];
void ResetSelectedTheatre();

// True when `name` is one of the list's entries, exactly.
bool IsListedTheatre(const char* name);

// True when `name` selects the converted theatre (byte for byte, case-sensitive).
bool IsIraq(const char* name);

}  // namespace swapper
