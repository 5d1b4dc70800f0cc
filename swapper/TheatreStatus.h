// Which theatre JF18 has active, and whether its files agree: what the
// swapper would have left behind had it switched to that theatre.
#pragma once

#include <string>
#include <vector>

#include "installation/converted_theatre.h"

namespace swapper {

enum class FileState {
    Matches,   // the data file equals the theatre's copy byte for byte
    Differs,   // both exist and differ
    NoSource,  // the theatre directory has no copy
    NoData,    // JF18's data directory has no such file
};

enum class SideNameState {
    Iraq,        // the Gulf names follow the key entry
    Ncape,       // the northern names follow the key entry
    Other,       // something else follows it
    NoKey,       // no key entry with 64 bytes after it
    Unreadable,  // wrapper.dll cannot be opened
};

struct RegistryValue {
    const char* name = "";
    bool present = false;
    std::string text;
    std::string expected;  // what the swapper writes for the active theatre
};

struct DataFileStatus {
    const char* name = "";
    std::string source;       // the theatre's copy
    std::string destination;  // JF18's data file
    FileState state = FileState::NoSource;
};

// What the converter kept of JF18 before it replaced anything: its backup
// folder in the converted theatre and the record there.
struct BackupStatus {
    bool found = false;  // the record is there
    std::string folder;
    int kept = 0;     // JF18's own files kept, to be put back by the undo
    int created = 0;  // files the conversion added outside its theatre
};

struct TheatreStatus {
    bool registryFound = false;  // JF18's key with a usable WorldPath
    bool notAnsi = false;        // a WorldPath the ANSI code page cannot hold
    std::string theatre;         // its WorldName, the theatre taken as active
    std::string installDirectory;
    std::vector<RegistryValue> values;  // WorldName, WorldPath, terrain, mission
    std::vector<DataFileStatus> files;
    std::string wrapperPath;
    SideNameState sideNames = SideNameState::Unreadable;
    BackupStatus backup;  // says nothing about the active theatre's files
    // Whether a conversion finished and its files are still as it left
    // them (the completion mark in its record): the switch to "iraq" needs
    // it. When not, why ("iraq.rdu changed since the conversion").
    bool convertedComplete = false;
    std::string convertedWhy;
    // The whole reading: made by whom, what the player changed, what JF18
    // has none of.
    installation::TheatreCheck converted;

    // True when every value, file and the side names agree with `theatre`.
    bool Consistent() const;
};

TheatreStatus ReadTheatreStatus();

}  // namespace swapper
