// A scratch JF15/JF18 pair for Steps 8 and 9: JF15's theatre folder
// (RegistryInfo's F15 texts point at it) and the new theatre folder.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "converter/framework/Driver.h"
#include "converter/framework/StepContext.h"
#include "converter/install/RegistryInfo.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"

namespace objects_test {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

struct Theatres {
    testsupport::Scratch scratch;
    testsupport::RecordingDialog dialog;
    std::string newWorldPath;

    // RegistryInfo is global, so the reset must come before the paths are set, and only the pair
    // constructed last is in effect.
    Theatres() {
        ResetConverterState();
        scratch.MakeDirs("jf15\\iraq");
        scratch.MakeDirs("f18\\iraq");
        std::strcpy(RegistryInfo.F15WorldPath, scratch.Win("jf15\\iraq\\").c_str());
        std::strcpy(RegistryInfo.F15Name, "iraq");
        // The path keeps its trailing backslash, because tests append the file name directly to
        // it.
        newWorldPath = scratch.Win("f18\\iraq\\");
    }
    // Leaves no paths into this scratch folder behind for the next test.
    ~Theatres() { ResetConverterState(); }

    StepContext Context(int step) { return MakeStepContext(dialog, step); }
};

inline uint32_t U32(const Bytes& b, std::size_t at) {
    // The top byte is cast before the shift: as a plain int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline void PutU32(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace objects_test
