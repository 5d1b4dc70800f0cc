// JF15's instance file as Step 8 reads it, with any bytes: the step ends with
// a code or writes a file whose records and links are all consistent.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "fuzz/fuzz_prefix.h"
#include "tests/support/recording_dialog.h"

namespace {
// Reads four bytes, lowest first. The top byte is widened before the shift, since an int shifted
// by 24 could reach its sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string prefix = MakeFuzzPrefix();
    // A static initialiser runs once per process, so the out folder is made for the first input
    // and reused by later ones.
    static bool once = [] {
        std::filesystem::create_directories(prefix + "/drive_c/t/out");
        return true;
    }();
    (void)once;
    WriteFuzzFile(prefix + "/drive_c/t/iraq.ins", data, size);
    // RegistryInfo outlives a single input, so it is reset before the fields this step needs are
    // filled in.
    ResetRegistryInfo();
    std::strcpy(RegistryInfo.F15WorldPath, "C:\\t\\");
    std::strcpy(RegistryInfo.F15Name, "iraq");
    testsupport::RecordingDialog dialog;
    const int32_t status =
        BuildInsFile(MakeStepContext(dialog, 8), "C:\\t\\out\\", "iraq", 430, 1634);
    // Arbitrary bytes may end in one of these two failure codes; another nonzero code is a
    // finding.
    if (status != 0 && status != kInsUnknownSize && status != kInsTruncatedRecord)
        Fail("unexpected code");
    if (status != 0) return 0;

    platform::Stream f(std::fopen((prefix + "/drive_c/t/out/iraq.ins").c_str(), "rb"));
    std::vector<uint8_t> out;
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f.get())) > 0)
        out.insert(out.end(), block, block + n);

    std::vector<size_t> at;
    std::vector<uint32_t> sizes;
    size_t pos = 0;
    for (;;) {
        if (pos + 4 > out.size()) Fail("no end marker");
        const uint32_t s = U32(out, pos);
        if (s == 0) break;
        if (s != 82 && s != 110) Fail("record size");
        // The smallest size allowed is 82, so a record that fits also holds the fields read below,
        // the last of which ends at 66.
        if (pos + 4 + s > out.size()) Fail("record past the end");
        at.push_back(pos + 4);
        sizes.push_back(s);
        pos += 4 + s;
    }
    if (pos + 4 != out.size()) Fail("bytes after the end marker");
    const size_t count = at.size();
    for (size_t i = 0; i < count; ++i) {
        // Ids are twice the position counted from 1, and a link of 0 ends a chain. Records of 82,
        // 110 and 82 bytes must have Ids 2, 4, 6, NextIds 4, 6, 0 and NextSameSizeIds 6, 0, 0.
        const uint32_t id = 2 * static_cast<uint32_t>(i + 1);
        if (U32(out, at[i] + 8) != id) Fail("Id");
        if (U32(out, at[i] + 58) != (i + 1 == count ? 0 : id + 2)) Fail("NextId");
        uint32_t same = 0;
        for (size_t j = i + 1; j < count; ++j)
            if (sizes[j] == sizes[i]) {
                same = 2 * static_cast<uint32_t>(j + 1);
                break;
            }
        if (U32(out, at[i] + 62) != same) Fail("NextSameSizeId");
    }
    return 0;
}
