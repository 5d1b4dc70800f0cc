#include "swapper/TheatreStatus.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/game_keys.h"
#include "platform/registry.h"
#include "swapper/TheatrePaths.h"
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

// The converter's names: its theatre's "backup\" folder and the record in it,
// a line "kept PATH" or "created PATH" for each file.
BackupStatus ReadBackup(const std::string& installDirectory) {
    BackupStatus backup;
    backup.folder = installDirectory + kIraqTheatre + "\\backup\\";
    const std::string record = backup.folder + "record.txt";
    if (record.size() >= kPathSize) return backup;
    FILE* in = platform::OpenStream(record.c_str(), "rb");
    if (in == nullptr) return backup;
    backup.found = true;
    char line[512];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (std::strncmp(line, "kept ", 5) == 0) ++backup.kept;
        if (std::strncmp(line, "created ", 8) == 0) ++backup.created;
    }
    std::fclose(in);
    return backup;
}

}  // namespace

bool TheatreStatus::Consistent() const {
    if (!registryFound) return false;
    for (const RegistryValue& value : values)
        if (!value.present || value.text != value.expected) return false;
    for (const DataFileStatus& file : files)
        if (file.state != FileState::Matches) return false;
    if (IsIraq(theatre.c_str()) && !ConvertedComplete()) return false;
    return sideNames == (IsIraq(theatre.c_str()) ? SideNameState::Iraq : SideNameState::Ncape);
}

bool TheatreStatus::ConvertedComplete() const {
    if (converted.empty()) return false;
    for (const ConverterOutput& output : converted)
        if (!IsComplete(output)) return false;
    return true;
}

TheatreStatus ReadTheatreStatus() {
    TheatreStatus status;
    platform::RegKey* key = platform::RegOpen(platform::kF18Key, platform::RegAccess::Read);
    if (key == nullptr) return status;

    RegistryValue worldName, worldPath, terrain, mission;
    const std::pair<const char*, RegistryValue*> reads[] = {{"WorldName", &worldName},
                                                            {"WorldPath", &worldPath},
                                                            {"terrain", &terrain},
                                                            {"mission", &mission}};
    for (const auto& [name, value] : reads) {
        value->name = name;
        char text[kPathSize] = {};
        platform::RegReadFailure failure;
        value->present = platform::RegReadString(key, name, text, sizeof text, &failure);
        if (value->present) value->text = text;
        if (value == &worldPath && failure == platform::RegReadFailure::NotAnsi)
            status.notAnsi = true;
    }
    platform::RegClose(key);

    const std::string theatre = worldName.present ? worldName.text : "";
    const std::optional<TheatrePaths> paths =
        worldPath.present ? ComposeTheatrePaths(worldPath.text.c_str(), theatre.c_str())
                          : std::nullopt;
    if (paths) {
        status.registryFound = true;
        status.installDirectory = paths->install;
        status.theatre = theatre;

        // The values the swapper writes when it switches to `theatre`.
        worldName.expected = theatre;
        worldPath.expected = paths->theatre;
        terrain.expected = paths->theatre;
        mission.expected = paths->mission;
    }
    status.values = {worldName, worldPath, terrain, mission};
    if (!paths) return status;

    for (std::size_t i = 0; i < kDataFileCount; ++i) {
        DataFileStatus file;
        file.name = kDataFiles[i];
        file.source = paths->source[i];
        file.destination = paths->destination[i];
        file.state = CompareFiles(file.source.c_str(), file.destination.c_str());
        status.files.push_back(file);
    }
    status.wrapperPath = paths->wrapper;
    status.sideNames = ReadSideNames(status.wrapperPath.c_str());
    status.backup = ReadBackup(status.installDirectory);
    status.converted = ReadConverterOutputs(status.installDirectory);
    return status;
}

}  // namespace swapper
