// The switch as one change, whole or not at all. Before anything is changed
// it proves that it can write all it will change: JF18's key opened for
// writing, wrapper.dll opened for writing, each data file it replaces open to
// it (on Windows, not held by another program), and the theatre's copies of
// the data files made beside them in data\ under our temporary names, with
// copies kept of JF18's. Then it writes the registry values, puts the copies
// in place and patches the side names, in that order; when a change fails,
// it puts back those made before it and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/registry.h"
#include "platform/whole_file.h"
#include "swapper/SideNames.h"
#include "swapper/TheatrePaths.h"

namespace swapper {

class WholeSwitch {
public:
    // `keyPosition` is where FindSideNames found the key in wrapper.dll.
    WholeSwitch(platform::Dialog& dialog, const char* theatre, const TheatrePaths& paths,
                std::size_t keyPosition);
    // Removes the temporary copies and the kept ones that are left.
    ~WholeSwitch();
    WholeSwitch(const WholeSwitch&) = delete;
    WholeSwitch& operator=(const WholeSwitch&) = delete;

    // False after the messages that say what cannot be written and that
    // nothing was changed.
    bool Prepare();

    // Makes the changes. False after the message of the one that failed and
    // one that says what was put back (or what could not be).
    bool Apply();

    // The data files (indexes into kDataFiles) the theatre had no copy of,
    // which Prepare left as JF18 has them.
    const std::vector<std::size_t>& DataFilesLeft() const { return dataFilesLeft_; }

private:
    struct Value {
        const char* name;
        std::string text;                   // what the switch writes
        const char* failure;                // "Trouble -00N"
        std::optional<std::string> before;  // absent: there was no such value
        bool written = false;
    };
    struct DataFile {
        std::size_t index = 0;
        platform::WholeFile incoming;  // the theatre's copy, beside JF18's file
        platform::WholeFile kept;      // JF18's file as it was, when it had one
        bool hadFile = false;
        uint32_t attributes = 0;
        bool attributesCleared = false;
        bool moved = false;
    };

    // The steps of Prepare, each false after the message of what cannot be
    // done. Each registry value as it is now, to be put back should a later
    // change fail.
    bool KeepValues();
    // wrapper.dll ready to be patched, and its side names as they are now.
    bool ReadyWrapper();
    // The theatre's copy of data file `i` made beside JF18's, and JF18's kept
    // (nothing, with a note, when the theatre has no copy).
    bool CopyDataFile(std::size_t i);
    // "Trouble copying", <source>, "to", <destination> and <why>, a line each.
    void CopyTrouble(std::size_t index, const std::string& why);
    // After a failure in Prepare: what it made is removed, JF18 is as it was.
    bool Refuse();
    // After a failure in Apply: every change made is put back.
    bool PutBack();

    platform::Dialog& dialog_;
    const char* theatre_;
    const TheatrePaths& paths_;
    std::size_t keyPosition_;
    platform::RegistryKey key_;
    std::vector<Value> values_;
    std::vector<DataFile> files_;
    uint32_t wrapperAttributes_ = 0;
    bool wrapperReady_ = false;
    bool wrapperWritten_ = false;  // the patch reached its write
    std::vector<std::size_t> dataFilesLeft_;
    SideNameTable sideNamesBefore_ = {};
};

}  // namespace swapper
