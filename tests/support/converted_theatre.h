// The converter's outputs in a scratch installation, for tests of the
// swapper that need "iraq" converted: every file of the theatre (sparse, at
// the size its format fixes, with no content the swapper looks at) and the
// completion mark a finished conversion leaves in its record.
#pragma once

#include <string>

#include "installation/backup_record.h"
#include "installation/theatre_layout.h"
#include "tests/support/scratch.h"

namespace testsupport {

// `installDir` is relative to the scratch root and ends in a backslash.
// False when the record's path does not fit (no conversion can finish there).
inline bool WriteConvertedTheatre(Scratch& s, const std::string& installDir) {
    s.MakeDirs(installDir + "iraq");
    for (const std::string& name : installation::TheatreOutputs()) {
        s.Write(installDir + "iraq\\" + name, "converted " + name);
        if (installation::FixedOutputSize(name) >= 0)
            s.Resize(installDir + "iraq\\" + name, installation::FixedOutputSize(name));
    }
    return installation::MarkConversionComplete(s.Win(installDir).c_str());
}

}  // namespace testsupport
