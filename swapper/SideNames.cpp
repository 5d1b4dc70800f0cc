#include "swapper/SideNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/stream.h"
#include "swapper/Theatres.h"

namespace swapper {

const SideNameTable& SideNameTableFor(const char* theatre) {
    return IsIraq(theatre) ? kIraqSideNameTable : kNcapeSideNameTable;
}

namespace {

enum class WholeRead { Read, NoSize, NoMemory };

// All of the file `opened` into a block from calloc (one byte at least, for
// an empty file), which the caller frees. The file is closed here, before
// any message: the patch opens the wrapper again for its write.
WholeRead ReadWhole(platform::Stream&& opened, uint8_t** buffer, std::size_t* length) {
    const platform::Stream file(std::move(opened));
    int64_t size = 0;
    if (!platform::StreamSize(file.get(), &size) || size < 0) return WholeRead::NoSize;
    // calloc(0) may answer with no block at all; an empty file still needs one.
    const uint64_t wanted = static_cast<uint64_t>(size);
    *buffer = wanted <= SIZE_MAX ? static_cast<uint8_t*>(std::calloc(wanted > 0 ? wanted : 1, 1))
                                 : nullptr;
    if (*buffer == nullptr) return WholeRead::NoMemory;
    *length = static_cast<std::size_t>(wanted);
    if (*length > 0) (void)std::fread(*buffer, 1, *length, file.get());
    return WholeRead::Read;
}

// Reads the whole file and finds the key; false after its message.
bool FindKeyInFile(platform::Dialog& dialog, platform::Stream&& file, std::size_t* position) {
    uint8_t* buffer = nullptr;
    std::size_t length = 0;
    switch (ReadWhole(std::move(file), &buffer, &length)) {
    case WholeRead::NoSize:
        dialog.ShowMessage("Trouble getting file size", platform::MessageKind::Error);
        return false;
    case WholeRead::NoMemory:
        dialog.ShowMessage("Trouble allocating memory.  Process was not completed",
                           platform::MessageKind::Error);
        return false;
    case WholeRead::Read:
        break;
    }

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
    platform::Stream file(platform::OpenStream(wrapperPath, "rb"));
    if (!file) {
        dialog.ShowMessage("Trouble opening wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    return FindKeyInFile(dialog, std::move(file), keyPosition);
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
    platform::Stream file(platform::OpenStream(wrapperPath, "r+b"));
    if (!file) {
        dialog.ShowMessage("Trouble opening wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    // The key must still stand where it was found: the file is JF18's, and
    // only this run holds the installation, but a patch in the wrong place
    // would break it for good.
    uint8_t key[kKeyEntryBytes];
    const bool there = std::fseek(file.get(), static_cast<long>(keyPosition), SEEK_SET) == 0 &&
                       std::fread(key, 1, sizeof key, file.get()) == sizeof key &&
                       std::memcmp(key, BriefingKeyEntry, sizeof key) == 0;
    if (!there) {
        file.Close();
        dialog.ShowMessage("couldn't file keyphrase", platform::MessageKind::Error);
        return false;
    }
    errno = 0;
    if (reachedWrite != nullptr) *reachedWrite = true;
    bool written =
        std::fseek(file.get(), static_cast<long>(keyPosition + kKeyEntryBytes), SEEK_SET) == 0 &&
        std::fwrite(SideNameTableFor(theatre), 1, kSideNameTableBytes, file.get()) ==
            kSideNameTableBytes &&
        std::fflush(file.get()) == 0;
    std::string why = written ? "" : platform::LastErrorText();
    if (!file.Close() && written) {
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
    platform::Stream file(platform::OpenStream(wrapperPath, "r+b"));
    if (!file) {
        if (readOnly) platform::SetAttributes(wrapperPath, *attributes);
        dialog.ShowMessage("Trouble opening wrapper.dll", platform::MessageKind::Error);
        return false;
    }
    return true;
}

bool ReadSideNameBlock(const char* wrapperPath, std::size_t keyPosition, SideNameTable& block) {
    platform::Stream file(platform::OpenStream(wrapperPath, "rb"));
    if (!file) return false;
    return std::fseek(file.get(), static_cast<long>(keyPosition + kKeyEntryBytes), SEEK_SET) == 0 &&
           std::fread(block, 1, kSideNameTableBytes, file.get()) == kSideNameTableBytes;
}

bool PutBackSideNames(const char* wrapperPath, std::size_t keyPosition,
                      const SideNameTable& block) {
    platform::Stream file(platform::OpenStream(wrapperPath, "r+b"));
    if (!file) return false;
    bool written =
        std::fseek(file.get(), static_cast<long>(keyPosition + kKeyEntryBytes), SEEK_SET) == 0 &&
        std::fwrite(block, 1, kSideNameTableBytes, file.get()) == kSideNameTableBytes &&
        std::fflush(file.get()) == 0;
    if (!file.Close()) written = false;
    return written;
}

void PatchSideNames(platform::Dialog& dialog, const char* theatre, const char* wrapperPath) {
    std::size_t position = 0;
    if (FindSideNames(dialog, wrapperPath, &position))
        WriteSideNames(dialog, theatre, wrapperPath, position);
}

}  // namespace swapper
