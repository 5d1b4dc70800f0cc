// The converter's outputs in a scratch installation, for tests of the
// swapper that need "iraq" converted: every file at the size the swapper
// expects (sparse where large), with no content the swapper looks at.
#pragma once

#include <string>

#include "swapper/ConvertedTheatre.h"
#include "tests/support/scratch.h"

namespace testsupport {

// `installDir` is relative to the scratch root and ends in a backslash.
inline void WriteConvertedTheatre(Scratch& s, const std::string& installDir) {
    s.MakeDirs(installDir + "iraq");
    for (const swapper::ConverterOutput& output :
         swapper::ReadConverterOutputs(s.Win(installDir))) {
        const std::string file = installDir + "iraq\\" + output.name;
        if (output.expected == swapper::kAnySize)
            s.Write(file, "converted");
        else
            s.Resize(file, output.expected);
    }
}

}  // namespace testsupport
