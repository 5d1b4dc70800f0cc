// The three data files a theatre brings along, as the switch finds them
// before it changes anything: which the chosen theatre lacks, and what the
// player is told of it. Without one, JF18 keeps the copy its data folder
// holds, so the switch would be only two thirds done: it is never made
// without the player's word, and never reported as a whole one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "swapper/TheatrePaths.h"

namespace swapper {

// The data files (indexes into kDataFiles) that are no file in the theatre's
// folder, in the order of kDataFiles.
std::vector<std::size_t> MissingDataFiles(const TheatrePaths& paths);

// True when each of `missing` is one of `allowed`.
bool AllAllowed(const std::vector<std::size_t>& missing, const std::vector<std::size_t>& allowed);

// What the player is told before the switch, when `theatre` lacks the data
// files `missing` (not empty): each one, the folder it goes into and the one
// where JF18 would keep its copies, each folder on a line of its own. The
// front end adds its question or its refusal.
std::string MissingDataFilesMessage(const char* theatre, const TheatrePaths& paths,
                                    const std::vector<std::size_t>& missing);

// The note of a finished switch to `theatre` that left the data files
// `missing` (not empty) as they were, one line a list entry.
std::vector<std::string> SwitchedWithoutDataFilesMessage(const char* theatre,
                                                         const TheatrePaths& paths,
                                                         const std::vector<std::size_t>& missing);

// Asked, before the run lock is taken, whether to switch to a theatre that
// lacks data files; `warning` is MissingDataFilesMessage's text. True: switch
// all the same. The front end shows what it must: a box that asks, or its
// refusal.
using WithoutDataFiles = std::function<bool(const std::string& warning)>;

}  // namespace swapper
