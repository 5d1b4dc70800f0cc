// wrapper.dll holds anything at all: the patch may change only the 64 bytes
// after the first key entry and never the file's length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_prefix.h"
#include "tests/support/recording_dialog.h"
#include "swapper/SideNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string prefix = MakeFuzzPrefix();
    const std::string file = prefix + "/drive_c/t/wrapper.dll";
    WriteFuzzFile(file, data, size);
    testsupport::RecordingDialog dialog;
    swapper::PatchSideNames(dialog, (size % 2) ? "iraq" : "ncape", "C:\\t\\wrapper.dll");

    std::vector<uint8_t> after(size + 1);
    platform::Stream f(std::fopen(file.c_str(), "rb"));
    const size_t got = std::fread(after.data(), 1, after.size(), f.get());
    if (got != size) std::abort();  // the file never grows or shrinks
    const size_t key = swapper::FindBriefingKey(data, size);
    for (size_t i = 0; i < size; ++i) {
        const bool patched = key != swapper::kKeyNotFound && i >= key + 32 && i < key + 96;
        if (!patched && after[i] != data[i]) std::abort();
    }
    if ((key == swapper::kKeyNotFound) != (dialog.Messages().size() == 1)) std::abort();
    return 0;
}
