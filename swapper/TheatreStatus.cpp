#include "swapper/TheatreStatus.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "installation/backup_record.h"
#include "installation/converted_theatre.h"
#include "platform/files.h"
#include "installation/game_keys.h"
#include "installation/side_names.h"
#include "platform/registry.h"
#include "swapper/TheatrePaths.h"
#include "swapper/SideNames.h"
#include "swapper/Theatres.h"

namespace swapper {
namespace {

std::optional<std::vector<uint8_t>> ReadWhole(const char* path) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileWhole(path, &bytes)) return std::nullopt;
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
    switch (installation::SideNamesIn(bytes->data(), bytes->size())) {
    case installation::SideNames::Iraq:
        return SideNameState::Iraq;
    case installation::SideNames::Ncape:
        return SideNameState::Ncape;
    case installation::SideNames::NoKey:
        return SideNameState::NoKey;
    case installation::SideNames::Other:
        break;
    }
    return SideNameState::Other;
}

// The converter's backup folder and its record, as installation/ reads it.
BackupStatus ReadBackup(const std::string& installDirectory) {
    BackupStatus backup;
    const std::string theatre = installDirectory + kIraqTheatre + "\\";
    backup.folder = theatre + installation::kBackupFolder;
    installation::BackupRecord record;
    if (backup.folder.size() >= kPathSize || !installation::ReadRecord(theatre.c_str(), &record))
        return backup;
    backup.found = true;
    backup.kept = static_cast<int>(record.kept.size());
    backup.created = static_cast<int>(record.created.size());
    return backup;
}

}  // namespace

bool TheatreStatus::Consistent() const {
    if (!registryFound) return false;
    for (const RegistryValue& value : values)
        if (!value.present || value.text != value.expected) return false;
    for (const DataFileStatus& file : files)
        if (file.state != FileState::Matches) return false;
    if (IsIraq(theatre.c_str()) && !convertedComplete) return false;
    return sideNames == (IsIraq(theatre.c_str()) ? SideNameState::Iraq : SideNameState::Ncape);
}

TheatreStatus ReadTheatreStatus() {
    TheatreStatus status;
    platform::RegKey* key = platform::RegOpen(installation::kF18Key, platform::RegAccess::Read);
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
    status.converted = installation::CheckConvertedTheatre(status.installDirectory.c_str());
    status.convertedComplete = status.converted.Switchable();
    status.convertedWhy = status.convertedComplete ? std::string() : status.converted.Why();
    return status;
}

}  // namespace swapper
