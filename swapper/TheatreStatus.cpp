/*
 * Reads the active values from JF18's registry key, composes the theatre's paths from what they
 * say, and compares the installation with what a switch to that theatre would leave.
 * ReadTheatreStatus gathers everything and stops early when the key or a usable WorldPath is
 * missing, leaving the later fields at their defaults. The small readers turn each file into a
 * state instead of showing a message, and Consistent then judges the gathered result without
 * reading anything again.
 */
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

// An empty file gives an empty vector, not nullopt, so two empty files compare as equal.
std::optional<std::vector<uint8_t>> ReadWhole(const char* path) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileWhole(path, &bytes)) return std::nullopt;
    return bytes;
}

// The theatre's copy is read first, so when both files are missing the answer is NoSource, not
// NoData.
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
    // The folder name is filled in even when no record is found, so a caller can still say where
    // it was looked for. A name too long for a kPathSize buffer counts as not found, and the
    // record is then not read.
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
    // Needed first: without it the empty lists of a status that stopped early would pass both
    // loops.
    if (!registryFound) return false;
    // The text is compared exactly, so a path that differs only in letter case counts as a
    // disagreement.
    for (const RegistryValue& value : values)
        if (!value.present || value.text != value.expected) return false;
    for (const DataFileStatus& file : files)
        if (file.state != FileState::Matches) return false;
    if (IsIraq(theatre.c_str()) && !convertedComplete) return false;
    return sideNames == (IsIraq(theatre.c_str()) ? SideNameState::Iraq : SideNameState::Ncape);
}

TheatreStatus ReadTheatreStatus() {
    TheatreStatus status;
    const platform::RegistryKey key(installation::kF18Key, platform::RegAccess::Read);
    if (!key) return status;

    // Kept in the table's order until the expected texts are set, because the entries are found by
    // their table index.
    RegistryValue read[installation::kActiveValueCount];
    for (std::size_t i = 0; i < installation::kActiveValueCount; ++i) {
        RegistryValue& value = read[i];
        value.name = installation::kActiveValues[i].name;
        char text[kPathSize] = {};
        platform::RegReadFailure failure;
        value.present = platform::RegReadString(key.get(), value.name, text, sizeof text, &failure);
        if (value.present) value.text = text;
        if (i == installation::kWorldPathValue && failure == platform::RegReadFailure::NotAnsi)
            status.notAnsi = true;
    }
    // References into the array, not copies: the expected texts set further down reach them too.
    RegistryValue& worldName = read[installation::kWorldNameValue];
    RegistryValue& worldPath = read[installation::kWorldPathValue];

    // A missing WorldName still lets the paths be composed, with an empty name; Consistent then
    // fails on the absent value.
    const std::string theatre = worldName.present ? worldName.text : "";
    const std::optional<TheatrePaths> paths =
        worldPath.present ? ComposeTheatrePaths(worldPath.text.c_str(), theatre.c_str())
                          : std::nullopt;
    if (paths) {
        status.registryFound = true;
        status.installDirectory = paths->install;
        status.theatre = theatre;

        // The values the swapper writes when it switches to `theatre`.
        for (std::size_t i = 0; i < installation::kActiveValueCount; ++i)
            read[i].expected = installation::TheatreValueText(
                installation::kActiveValues[i].holds, paths->theatre, theatre, paths->mission);
    }
    // The theatre's name first, then the values in the table's order.
    status.values.push_back(worldName);
    // WorldName was added above and is skipped here, so it is not listed twice.
    for (std::size_t i = 0; i < installation::kActiveValueCount; ++i)
        if (i != installation::kWorldNameValue) status.values.push_back(read[i]);
    // The values read so far are still returned, with their expected texts empty.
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
