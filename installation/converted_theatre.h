// What the converted theatre in a JF18 folder is: a finished conversion of
// ours, one that did not finish, one made elsewhere, or none; and whether it
// is whole enough to fly in. The swapper switches to it, and --status tells
// it, from this one reading.
#pragma once

#include <string>
#include <vector>

namespace installation {

struct TheatreCheck {
    enum class Made {
        Nothing,     // no conversion of ours started, and no theatre is there
        Unfinished,  // a conversion of ours started and did not finish
        Undoing,     // an undo of ours started and did not finish
        Finished,    // a conversion of ours finished (its completion mark)
        Elsewhere,   // a theatre with no record: another converter's, or older
    };
    Made made = Made::Nothing;
    // What makes it unfit to fly in, each as a reason ("iraq.rdu is missing",
    // "iraq.smp is cut short"): a file missing, cut, or unreadable.
    std::vector<std::string> broken;
    // Files changed since the conversion finished: the player's own edits.
    std::vector<std::string> changed;
    // Files the conversion could not make because JF18's own theatre has none.
    std::vector<std::string> lacking;
    // Files an undo left because the player had changed them.
    std::vector<std::string> left;
    bool recordUnreadable = false;

    // A finished conversion or one made elsewhere, with nothing broken.
    bool Switchable() const;
    // Why it is not: "the conversion did not finish", "iraq.rdu is missing".
    std::string Why() const;
};

TheatreCheck CheckConvertedTheatre(const char* installFolder);

// CheckConvertedTheatre(installFolder).Switchable(), with `why` (if given)
// its Why().
bool ConversionComplete(const char* installFolder, std::string* why);

}  // namespace installation
