// A road catalogue is a file of the player's: CCat must refuse what is not a
// catalogue and never read outside what it loaded.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "catalogue/CCat.h"
#include "fuzz/fuzz_prefix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string prefix = MakeFuzzPrefix();
    WriteFuzzFile(prefix + "/drive_c/t/iraq.rdz", data, size);
    char path[] = "C:\\t\\iraq.rdz";
    CCat cat;
    if (cat.Open(path) == 0) return 0;
    const int count = cat.GetFileCount();
    if (count < 0) std::abort();
    // Load a few entries, touching every byte handed out, and one twice.
    for (int i = 0; i < count && i < 64; ++i) {
        void* entry = nullptr;
        unsigned long length = 0;
        if (cat.LoadFile(i, &entry, &length) == 0) {
            if (entry != nullptr) std::abort();
            continue;
        }
        volatile uint8_t sum = 0;
        for (unsigned long k = 0; k < length; ++k) sum ^= static_cast<uint8_t*>(entry)[k];
        if (i % 3 == 0) cat.FreeFile(i);
    }
    void* entry = nullptr;
    unsigned long length = 0;
    cat.LoadFile(count, &entry, &length);
    cat.LoadFile(-1, &entry, &length);
    cat.Close();
    return 0;
}
