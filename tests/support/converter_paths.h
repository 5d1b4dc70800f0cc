// The converter's paths as Steps 1 and 2 leave them, for a scratch
// installation. Header only: it needs the converter, which test_support does
// not link.
#pragma once

#include <cstdio>
#include <string>

#include "converter/framework/StepContext.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/RegistryInfo.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"

namespace testsupport {

// JF15's theatre "iraq" in JF15\iraq\, JF18 in `jf18` (relative to the
// scratch root, ending in a backslash) with its theatre "ncape", and the new
// theatre beside it in iraq\.
inline void SetConverterPaths(const Scratch& s, const std::string& jf18) {
    const auto set = [](char* buffer, const std::string& text) {
        std::snprintf(buffer, platform::kPathSize, "%s", text.c_str());
    };
    set(RegistryInfo.F15WorldPath, s.Win("JF15\\iraq\\"));
    set(RegistryInfo.F15Name, "iraq");
    set(RegistryInfo.F18Path, s.Win(jf18));
    set(RegistryInfo.F18WorldPath, s.Win(jf18 + "ncape\\"));
    set(RegistryInfo.F18Name, "ncape");
    set(NewWorldPath, s.Win(jf18 + "iraq\\"));
}

// Step 2 as the converter runs it, on the paths above: the backup's record
// begun, then the theatre's folders made. Its status.
inline int32_t BeginConversion() {
    RecordingDialog dialog;
    return CreateIraqDirs(MakeStepContext(dialog, 2));
}

}  // namespace testsupport
