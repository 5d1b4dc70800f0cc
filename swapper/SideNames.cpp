#include "swapper/SideNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "swapper/Theatres.h"

namespace swapper {

const SideNameTable& SideNameTableFor(const char* theatre) {
    return IsIraq(theatre) ? kIraqSideNameTable : kNcapeSideNameTable;
}

namespace {

// Reads the whole file and finds the key; false after its message. Closes
// `file` on every path: the patch opens the wrapper again for its write.
bool FindKeyInFile(platform::Dialog& dialog, FILE* file, std::size_t* position) {
    int64_t size = 0;
    if (!platform::StreamSize(file, &size) || size < 0) {
        std::fclose(file);
        dialog.ShowMessage("Trouble getting file size", platform::MessageKind::Error);
        return false;
    }
    // calloc(0) may answer with no block at all; an empty file still needs one.
    const uint64_t wanted = static_cast<uint64_t>(size);
    uint8_t* buffer = wanted <= SIZE_MAX
                          ? static_cast<uint8_t*>(std::calloc(wanted > 0 ? wanted : 1, 1))
                          : nullptr;
    if (buffer == nullptr) {
        std::fclose(file);
        dialog.ShowMessage("Trouble allocating memory.  Process was not completed",
                           platform::MessageKind::Error);
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(wanted);
    if (length > 0) (void)std::fread(buffer, 1, length, file);
    std::fclose(file);

    *position = FindBriefingKey(buffer, length);
    std::free(buffer);
    if (*position == kKeyNotFound) {
        dialog.ShowMessage("couldn't file keyphrase", platform::MessageKind::Error);
        return false;
    }
    return true;
}

}  // namespace

bool FindSideNames(platform::Dialog& dialog, const char* wrapperPath, std::size_t* keyPosition) {
    const uint32_t attributes = platform::GetAttributes(wrapperPath);
    if (attributes == platform::kInvalidAttributes) {
        dialog.ShowMessage("Trouble finding wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    // Only read here: whether it takes the write is ReadyForPatch's to find
    // out, once the switch is about to change things. Binary mode
    // throughout: a position in the copy is the position in the file.
    FILE* file = platform::OpenStream(wrapperPath, "rb");
    if (file == nullptr) {
        dialog.ShowMessage("Trouble opening wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    return FindKeyInFile(dialog, file, keyPosition);
}

bool WriteSideNames(platform::Dialog& dialog, const char* theatre, const char* wrapperPath,
                    std::size_t keyPosition, bool* reachedWrite) {
    if (reachedWrite != nullptr) *reachedWrite = false;
    const uint32_t attributes = platform::GetAttributes(wrapperPath);
    uint32_t cleared = attributes & ~platform::kAttrReadOnly;
    if (cleared == 0) cleared = platform::kAttrNormal;
    if (attributes == platform::kInvalidAttributes ||
        !platform::SetAttributes(wrapperPath, cleared)) {
        dialog.ShowMessage("Trouble finding wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    FILE* file = platform::OpenStream(wrapperPath, "r+b");
    if (file == nullptr) {
        dialog.ShowMessage("Trouble opening wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    // The key must still stand where it was found: the file is JF18's, and
    // only this run holds the installation, but a patch in the wrong place
    // would break it for good.
    uint8_t key[kKeyEntryBytes];
    const bool there = std::fseek(file, static_cast<long>(keyPosition), SEEK_SET) == 0 &&
                       std::fread(key, 1, sizeof key, file) == sizeof key &&
                       std::memcmp(key, BriefingKeyEntry, sizeof key) == 0;
    if (!there) {
        std::fclose(file);
        dialog.ShowMessage("couldn't file keyphrase", platform::MessageKind::Error);
        return false;
    }
    errno = 0;
    if (reachedWrite != nullptr) *reachedWrite = true;
    bool written =
        std::fseek(file, static_cast<long>(keyPosition + kKeyEntryBytes), SEEK_SET) == 0 &&
        std::fwrite(SideNameTableFor(theatre), 1, kSideNameTableBytes, file) ==
            kSideNameTableBytes &&
        std::fflush(file) == 0;
    std::string why = written ? "" : platform::LastErrorText();
    if (std::fclose(file) != 0 && written) {
        written = false;
        why = platform::LastErrorText();
    }
    if (!written) {
        dialog.ShowMessage(("Trouble writing wrapper.dll: " + why).c_str(),
                           platform::MessageKind::Error);
        return false;
    }
    return true;
}

bool ReadyForPatch(platform::Dialog& dialog, const char* wrapperPath, uint32_t* attributes) {
    *attributes = platform::GetAttributes(wrapperPath);
    uint32_t cleared = *attributes & ~platform::kAttrReadOnly;
    if (cleared == 0) cleared = platform::kAttrNormal;
    const bool readOnly = (*attributes & platform::kAttrReadOnly) != 0;
    if (*attributes == platform::kInvalidAttributes ||
        (readOnly && !platform::SetAttributes(wrapperPath, cleared))) {
        dialog.ShowMessage("Trouble finding wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    FILE* file = platform::OpenStream(wrapperPath, "r+b");
    if (file == nullptr) {
        if (readOnly) platform::SetAttributes(wrapperPath, *attributes);
        dialog.ShowMessage("Trouble opening wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    std::fclose(file);
    return true;
}

bool ReadSideNameBlock(const char* wrapperPath, std::size_t keyPosition, SideNameTable& block) {
    FILE* file = platform::OpenStream(wrapperPath, "rb");
    if (file == nullptr) return false;
    const bool read =
        std::fseek(file, static_cast<long>(keyPosition + kKeyEntryBytes), SEEK_SET) == 0 &&
        std::fread(block, 1, kSideNameTableBytes, file) == kSideNameTableBytes;
    std::fclose(file);
    return read;
}

bool PutBackSideNames(const char* wrapperPath, std::size_t keyPosition,
                      const SideNameTable& block) {
    FILE* file = platform::OpenStream(wrapperPath, "r+b");
    if (file == nullptr) return false;
    bool written =
        std::fseek(file, static_cast<long>(keyPosition + kKeyEntryBytes), SEEK_SET) == 0 &&
        std::fwrite(block, 1, kSideNameTableBytes, file) == kSideNameTableBytes &&
        std::fflush(file) == 0;
    if (std::fclose(file) != 0) written = false;
    return written;
}

void PatchSideNames(platform::Dialog& dialog, const char* theatre, const char* wrapperPath) {
    std::size_t position = 0;
    if (FindSideNames(dialog, wrapperPath, &position))
        WriteSideNames(dialog, theatre, wrapperPath, position);
}

}  // namespace swapper
