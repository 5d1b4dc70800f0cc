#include "swapper/TheatreStatus.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/files.h"
#include "platform/registry.h"
#include "swapper/Paths.h"
#include "swapper/SideNames.h"
#include "swapper/Theatres.h"

namespace swapper {
namespace {

std::optional<std::vector<uint8_t>> ReadWhole(const char* path) {
    const uint32_t attributes = platform::GetAttributes(path);
    if (attributes == platform::kInvalidAttributes || (attributes & platform::kAttrDirectory))
        return std::nullopt;
    FILE* file = platform::OpenStream(path, "rb");
    if (file == nullptr) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return bytes;
}

FileState CompareFiles(const char* source, const char* destination) {
    const std::optional<std::vector<uint8_t>> theirs = ReadWhole(source);
    if (!theirs) return FileState::NoSource;
    const std::optional<std::vector<uint8_t>> ours = ReadWhole(destination);
    if (!ours) return FileState::NoData;
    return *theirs == *ours ? FileState::Matches : FileState::Differs;
}

SideNameState ReadSideNames(const char* path) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWhole(path);
    if (!bytes) return SideNameState::Unreadable;
    const std::size_t at = FindBriefingKey(bytes->data(), bytes->size());
    if (at == kKeyNotFound) return SideNameState::NoKey;
    const uint8_t* table = bytes->data() + at + kKeyEntryBytes;
    if (std::memcmp(table, kIraqSideNameTable, kSideNameTableBytes) == 0)
        return SideNameState::Iraq;
    if (std::memcmp(table, kNcapeSideNameTable, kSideNameTableBytes) == 0)
        return SideNameState::Ncape;
    return SideNameState::Other;
}

}  // namespace

bool TheatreStatus::Consistent() const {
    if (!registryFound) return false;
    for (const RegistryValue& value : values)
        if (!value.present || value.text != value.expected) return false;
    for (const DataFileStatus& file : files)
        if (file.state != FileState::Matches) return false;
    return sideNames == (IsIraq(theatre.c_str()) ? SideNameState::Iraq : SideNameState::Ncape);
}

TheatreStatus ReadTheatreStatus() {
    TheatreStatus status;
    platform::RegKey* key = platform::RegOpen(kF18Key, platform::RegAccess::Read);
    if (key == nullptr) return status;

    const char* names[] = {"WorldName", "WorldPath", "terrain", "mission"};
    for (const char* name : names) {
        RegistryValue value;
        value.name = name;
        char text[kPathSize] = {};
        value.present = platform::RegReadString(key, name, text, sizeof text);
        if (value.present) value.text = text;
        status.values.push_back(value);
    }
    platform::RegClose(key);

    const RegistryValue& worldName = status.values[0];
    const RegistryValue& worldPath = status.values[1];
    char install[kPathSize];
    if (!worldPath.present || !JoinPath(install, {worldPath.text.c_str()}) ||
        !CutToInstallDirectory(install))
        return status;
    status.registryFound = true;
    status.installDirectory = install;
    status.theatre = worldName.present ? worldName.text : "";

    // The values the swapper writes when it switches to `theatre`.
    const std::string theatrePath = status.installDirectory + status.theatre + "\\";
    status.values[0].expected = status.theatre;
    status.values[1].expected = theatrePath;
    status.values[2].expected = theatrePath;
    status.values[3].expected =
        status.installDirectory + (IsIraq(status.theatre.c_str()) ? "iraqMission\\" : "Mission\\");

    for (const char* name : kDataFiles) {
        DataFileStatus file;
        file.name = name;
        file.source = theatrePath + name;
        file.destination = status.installDirectory + "data\\" + name;
        file.state = CompareFiles(file.source.c_str(), file.destination.c_str());
        status.files.push_back(file);
    }
    status.wrapperPath = status.installDirectory + "wrapper.dll";
    status.sideNames = ReadSideNames(status.wrapperPath.c_str());
    return status;
}

}  // namespace swapper
