/*
 * Finds which data files a theatre lacks and words what the player is told, before the switch and
 * after it. The list of missing files made here holds ascending indexes into kDataFiles; the
 * message builders turn it into names and choose singular or plural by its size. Nothing here
 * changes a file or shows a box.
 */
#include "swapper/DataFiles.h"

#include <algorithm>

#include "installation/program_names.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"

namespace swapper {
namespace {

// "fence.dat", "fence.dat and sdefmape.bmp", "a, b and c".
std::string Names(const std::vector<std::size_t>& files) {
    std::string names;
    // The test for the first name comes before the one for the last, so a single name gets no "
    // and ". Three names get "", ", " and " and " in turn.
    for (std::size_t i = 0; i < files.size(); ++i)
        names += (i == 0                  ? ""
                  : i + 1 == files.size() ? " and "
                                          : ", ") +
                 std::string(kDataFiles[files[i]]);
    return names;
}

// Whose copies JF18's data folder holds while the converted theatre has
// none of its own: JF18's own theatre's, which it came with.
std::string CopiesKept(const char* theatre) {
    return IsIraq(theatre) ? std::string(installation::kOwnTheatre) + "'s copies"
                           : std::string("the copies it has now");
}

}  // namespace

std::vector<std::size_t> MissingDataFiles(const TheatrePaths& paths) {
    std::vector<std::size_t> missing;
    // paths.source must follow the order of kDataFiles, since the index kept here later picks the
    // name shown.
    for (std::size_t i = 0; i < kDataFileCount; ++i)
        if (!platform::IsFile(paths.source[i].c_str())) missing.push_back(i);
    return missing;
}

bool AllAllowed(const std::vector<std::size_t>& missing, const std::vector<std::size_t>& allowed) {
    // An empty `missing` passes whatever `allowed` holds, and allowed files that are not missing
    // do no harm; one index outside `allowed` fails it.
    for (std::size_t i : missing)
        if (std::find(allowed.begin(), allowed.end(), i) == allowed.end()) return false;
    return true;
}

std::string MissingDataFilesMessage(const char* theatre, const TheatrePaths& paths,
                                    const std::vector<std::size_t>& missing) {
    const bool one = missing.size() == 1;
    return "The theatre " + std::string(theatre) + " lacks " +
           (one ? "its data file " : "its data files ") + Names(missing) +
           (one ? ", which goes into\n" : ", which go into\n") + paths.theatre +
           "\n(placed there by hand: the converter does not make " + (one ? "it" : "them") +
           "). Switched without " + (one ? "it" : "them") + ", JF18 would keep " +
           CopiesKept(theatre) + " in\n" + paths.data;
}

std::vector<std::string> SwitchedWithoutDataFilesMessage(const char* theatre,
                                                         const TheatrePaths& paths,
                                                         const std::vector<std::size_t>& missing) {
    const bool one = missing.size() == 1;
    // The two folders are entries of their own, second and fourth, so no path shares a line with
    // words.
    return {"JF18's theatre is now " + std::string(theatre) + ", but " + Names(missing) +
                (one ? " was" : " were") + " not switched: missing from",
            paths.theatre, "JF18 keeps " + CopiesKept(theatre) + " in", paths.data,
            std::string("Place ") + (one ? "it" : "them") +
                " into the theatre's folder by hand, then switch to " + theatre + " again."};
}

}  // namespace swapper
