// A JF18 installation in a Scratch folder, as the converter leaves it: the
// theatre directories "ncape" and "iraq" with their own data files, JF18's
// "data" directory holding ncape's, a wrapper.dll whose message table has the
// northern side names after the key entry, and the registry pointing at ncape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/game_keys.h"
#include "tests/support/scratch.h"

namespace swappertest {

using installation::kF18Key;
constexpr const char* kDataFiles[] = {"fence.dat", "ncapelab.dat", "sdefmape.bmp"};

// Where the key entry stands in the fixture's wrapper.dll.
constexpr int64_t kKeyOffset = 0x1234;

std::vector<uint8_t> KeyEntry();
std::vector<uint8_t> IraqTable();
std::vector<uint8_t> NcapeTable();

// The bytes of a theatre's copy of a data file; differ per theatre and file.
std::vector<uint8_t> DataFile(const std::string& theatre, const std::string& name);

// A message-table stretch with 0x0D, 0x0A and 0x1A around the key entry,
// the key at kKeyOffset followed by the northern names and more entries.
std::vector<uint8_t> Wrapper();

// `bytes` with `table` written after the first key entry at `keyAt`.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, int64_t keyAt,
                             const std::vector<uint8_t>& table);

struct Installation {
    explicit Installation(testsupport::Scratch& scratch);

    // Sets the registry as the swapper leaves it for `theatre` and copies that
    // theatre's data files and side names into place.
    void MakeActive(const std::string& theatre);

    std::string Dir() const { return "F18\\"; }
    std::string WinDir() const { return s.Win(Dir()); }
    std::string Value(const std::string& name) const { return s.Value(kF18Key, name); }

    testsupport::Scratch& s;
};

}  // namespace swappertest
