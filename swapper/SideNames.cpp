#include "swapper/SideNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "swapper/Theatres.h"

namespace swapper {

static_assert(sizeof BriefingKeyEntry == 32 && BriefingKeyEntry[0] == sizeof BriefingKeyEntry);
static_assert(kIraqSideNameTable[0] + kIraqSideNameTable[12] + kIraqSideNameTable[32] +
                  kIraqSideNameTable[48] ==
              kSideNameTableBytes);
static_assert(kNcapeSideNameTable[0] + kNcapeSideNameTable[16] + kNcapeSideNameTable[32] +
                  kNcapeSideNameTable[48] ==
              kSideNameTableBytes);

const SideNameTable& SideNameTableFor(const char* theatre) {
    return IsIraq(theatre) ? kIraqSideNameTable : kNcapeSideNameTable;
}

std::size_t FindBriefingKey(const uint8_t* data, std::size_t size) {
    constexpr std::size_t kNeeded = kKeyEntryBytes + kSideNameTableBytes;
    if (size < kNeeded) return kKeyNotFound;
    for (std::size_t i = 0; i <= size - kNeeded; ++i)
        if (std::memcmp(data + i, BriefingKeyEntry, kKeyEntryBytes) == 0) return i;
    return kKeyNotFound;
}

namespace {

// Reads the whole file and finds the key; false after its message. Closes
// `file` on every path: the patch opens the wrapper again for its write.
bool FindKeyInFile(platform::Dialog& dialog, FILE* file, std::size_t* position) {
    int64_t size = 0;
    if (!platform::StreamSize(file, &size) || size < 0) {
        std::fclose(file);
        dialog.ShowMessage("Trouble getting file size");
        return false;
    }
    // calloc(0) may answer with no block at all; an empty file still needs one.
    const uint64_t wanted = static_cast<uint64_t>(size);
    uint8_t* buffer = wanted <= SIZE_MAX
                          ? static_cast<uint8_t*>(std::calloc(wanted > 0 ? wanted : 1, 1))
                          : nullptr;
    if (buffer == nullptr) {
        std::fclose(file);
        dialog.ShowMessage("Trouble allocating memory.  Process was not completed");
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(wanted);
    if (length > 0) (void)std::fread(buffer, 1, length, file);
    std::fclose(file);

    *position = FindBriefingKey(buffer, length);
    std::free(buffer);
    if (*position == kKeyNotFound) {
        dialog.ShowMessage("couldn't file keyphrase");
        return false;
    }
    return true;
}

}  // namespace

void PatchSideNames(platform::Dialog& dialog, const char* theatre, const char* wrapperPath) {
    const uint32_t attributes = platform::GetAttributes(wrapperPath);
    uint32_t cleared = attributes & ~platform::kAttrReadOnly;
    if (cleared == 0) cleared = platform::kAttrNormal;
    if (attributes == platform::kInvalidAttributes ||
        !platform::SetAttributes(wrapperPath, cleared)) {
        dialog.ShowMessage("Trouble finding wrapper.dll");
        return;
    }

    // Binary mode throughout: a position in the copy is the position in the file.
    FILE* file = platform::OpenStream(wrapperPath, "r+b");
    if (file == nullptr) {
        dialog.ShowMessage("Trouble opening wrapper.dll");
        return;
    }
    std::size_t position = 0;
    if (!FindKeyInFile(dialog, file, &position)) return;

    file = platform::OpenStream(wrapperPath, "r+b");
    if (file == nullptr) {
        dialog.ShowMessage("Trouble opening wrapper.dll");
        return;
    }
    std::fseek(file, static_cast<long>(position + kKeyEntryBytes), SEEK_SET);
    std::fwrite(SideNameTableFor(theatre), 1, kSideNameTableBytes, file);
    std::fclose(file);
}

}  // namespace swapper
