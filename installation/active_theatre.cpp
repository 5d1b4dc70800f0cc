/*
 * Looks for the converted theatre in three places: the registry values, the files in the data
 * folder and the side names in wrapper.dll. Each is checked apart from the others, since a
 * half-done switch may have reached just one of them. The code only reads, and a part that is
 * missing or unreadable counts as not active.
 */
#include "installation/active_theatre.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "installation/backup_record.h"
#include "installation/side_names.h"
#include "platform/files.h"
#include "installation/game_keys.h"
#include "platform/registry.h"

namespace installation {
namespace {

// Folder paths compare as Windows does: without case, with or without the
// backslash at the end.
bool SameFolder(std::string a, std::string b) {
    while (!a.empty() && a.back() == '\\') a.pop_back();
    while (!b.empty() && b.back() == '\\') b.pop_back();
    return SameName(a, b);
}

// An empty file gives an empty vector and a failed read gives nullopt, so the two stay apart.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileWhole(path.c_str(), &bytes)) return std::nullopt;
    return bytes;
}

std::vector<std::string> ActiveValues(const std::string& install) {
    std::vector<std::string> named;
    const platform::RegistryKey key(installation::kF18Key, platform::RegAccess::Read);
    if (!key) return named;
    const std::string theatre = install + kTheatre;
    const std::string name = kTheatre;
    const std::string mission = install + kMissionFolder;
    for (const ActiveValue& value : kActiveValues) {
        // The expected text depends on what the value holds, and the same comparison serves for
        // folders and for the plain theatre name.
        char text[4096] = {};
        if (platform::RegReadString(key.get(), value.name, text, sizeof text) &&
            SameFolder(text, TheatreValueText(value.holds, theatre, name, mission)))
            named.push_back(value.name);
    }
    return named;
}

}  // namespace

ActiveParts ActivePartsOfConvertedTheatre(const char* install) {
    ActiveParts parts;
    const std::string folder = install;
    parts.values = ActiveValues(folder);
    for (const char* name : kDataFiles) {
        const std::optional<std::vector<uint8_t>> data = ReadWhole(folder + "data\\" + name);
        const std::optional<std::vector<uint8_t>> ours = ReadWhole(folder + kTheatre + "\\" + name);
        if (!data || !ours || *data != *ours) continue;
        // At this point ours has a value, so an own copy that is missing compares unequal and the
        // file still counts as active.
        if (ReadWhole(folder + kOwnTheatre + "\\" + name) == ours) continue;
        parts.dataFiles.push_back(name);
    }
    const std::optional<std::vector<uint8_t>> wrapper = ReadWhole(folder + "wrapper.dll");
    parts.sideNames = wrapper && SideNamesIn(wrapper->data(), wrapper->size()) == SideNames::Iraq;
    return parts;
}

}  // namespace installation
