// The two games' registry keys under HKEY_LOCAL_MACHINE, read by the
// converter, the swapper and the tools, and the values of JF18's key that
// name the theatre it flies in.
#pragma once

#include <cstddef>

namespace installation {

constexpr const char* kF15Key = "Software\\Jane's Combat Simulations\\F15";
constexpr const char* kF18Key = "Software\\Jane's Combat Simulations\\F18";

// Each game's theatre folder, in either key.
constexpr const char* kWorldPath = "WorldPath";

// What one of JF18's theatre values holds for a theatre.
enum class TheatreValue {
    Folder,         // the theatre's folder, ending in a backslash
    Name,           // the theatre's name, its folder's
    MissionFolder,  // its missions' folder, ending in a backslash
};

struct ActiveValue {
    const char* name;
    TheatreValue holds;
};

// The four values of JF18's key that make a theatre the active one, in the
// order the swapper writes them; kActiveValues[k...] names each.
enum ActiveValueIndex : std::size_t {
    kWorldPathValue,
    kTerrainValue,
    kWorldNameValue,
    kMissionValue,
    kActiveValueCount
};
constexpr ActiveValue kActiveValues[kActiveValueCount] = {
    {kWorldPath, TheatreValue::Folder},
    {"terrain", TheatreValue::Folder},
    {"WorldName", TheatreValue::Name},
    {"mission", TheatreValue::MissionFolder},
};

// Of a theatre's folder, name and mission folder, the one `holds` names.
template <class Text>
const Text& TheatreValueText(TheatreValue holds, const Text& folder, const Text& name,
                             const Text& missionFolder) {
    switch (holds) {
    case TheatreValue::Folder:
        return folder;
    case TheatreValue::Name:
        return name;
    case TheatreValue::MissionFolder:
        break;
    }
    return missionFolder;
}

}  // namespace installation
