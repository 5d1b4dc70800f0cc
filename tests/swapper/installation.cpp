/*
 * Builds the files and registry values that the swapper tests start from, and the byte blocks they
 * compare against. The constructor lays out the folders and both theatres, then ends in
 * MakeActive, which points the registry, the data files and the side names at one theatre. The
 * byte functions give the same result on each call, so a test can call them again for the expected
 * contents.
 */
#include "tests/swapper/installation.h"

#include <gtest/gtest.h>

#include "swapper/SideNames.h"
#include "tests/support/converted_theatre.h"

namespace swappertest {

std::vector<uint8_t> KeyEntry() {
    return {std::begin(swapper::BriefingKeyEntry), std::end(swapper::BriefingKeyEntry)};
}
std::vector<uint8_t> IraqTable() {
    return {std::begin(swapper::kIraqSideNameTable), std::end(swapper::kIraqSideNameTable)};
}
std::vector<uint8_t> NcapeTable() {
    return {std::begin(swapper::kNcapeSideNameTable), std::end(swapper::kNcapeSideNameTable)};
}

std::vector<uint8_t> DataFile(const std::string& theatre, const std::string& name) {
    std::vector<uint8_t> bytes = testsupport::Bytes(theatre + "/" + name + "\r\n\x1a");
    // The growth depends on the theatre's name: fence.dat gains 4 * 37 + 9 = 157 bytes for iraq
    // and 5 * 37 + 9 = 194 for ncape. A copy that left the tail of the longer file behind would
    // therefore show.
    bytes.resize(bytes.size() + theatre.size() * 37 + name.size(), static_cast<uint8_t>(name[0]));
    return bytes;
}

std::vector<uint8_t> Wrapper() {
    std::vector<uint8_t> bytes(kKeyOffset + 32 + 64 + 300);
    // Neighbouring bytes differ by 7 modulo 256, so this filler cannot hold the run of zero bytes
    // in the key entry and make a false match.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // Text-mode handling would turn these into something else or stop at 0x1A.
    const uint8_t awkward[] = {0x0d, 0x0a, 0x1a, 0x0a, 0x0d, 0x1a};
    std::copy(std::begin(awkward), std::end(awkward), bytes.begin() + kKeyOffset - 6);
    std::copy(std::begin(awkward), std::end(awkward), bytes.begin() + 10);
    const std::vector<uint8_t> key = KeyEntry();
    std::copy(key.begin(), key.end(), bytes.begin() + kKeyOffset);
    const std::vector<uint8_t> ncape = NcapeTable();
    std::copy(ncape.begin(), ncape.end(), bytes.begin() + kKeyOffset + 32);
    std::copy(std::begin(awkward), std::end(awkward), bytes.begin() + kKeyOffset + 96);
    return bytes;
}

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, int64_t keyAt,
                             const std::vector<uint8_t>& table) {
    // Overwrites in place and never grows the vector: the caller must leave room for 32 bytes of
    // key and the whole table after `keyAt`.
    std::copy(table.begin(), table.end(), bytes.begin() + keyAt + 32);
    return bytes;
}

Installation::Installation(testsupport::Scratch& scratch) : s(scratch) {
    for (const char* theatre : {"ncape", "iraq"}) {
        s.MakeDirs(Dir() + theatre);
        for (const char* name : kDataFiles)
            s.Write(Dir() + theatre + "\\" + name, DataFile(theatre, name));
    }
    s.MakeDirs(Dir() + "data");
    s.MakeDirs(Dir() + "Mission");
    s.MakeDirs(Dir() + "iraqMission");
    EXPECT_TRUE(testsupport::WriteConvertedTheatre(s, Dir()));
    s.Write(Dir() + "wrapper.dll", Wrapper());
    // Comes last because it writes into the data folder made above.
    MakeActive("ncape");
}

void Installation::MakeActive(const std::string& theatre) {
    const bool iraq = theatre == "iraq";
    s.SetValue(kF18Key, "WorldPath", WinDir() + theatre + "\\");
    s.SetValue(kF18Key, "terrain", WinDir() + theatre + "\\");
    s.SetValue(kF18Key, "WorldName", theatre);
    s.SetValue(kF18Key, "mission", WinDir() + (iraq ? "iraqMission\\" : "Mission\\"));
    for (const char* name : kDataFiles) s.Write(Dir() + "data\\" + name, DataFile(theatre, name));
    s.Write(Dir() + "wrapper.dll",
            Patched(Wrapper(), kKeyOffset, iraq ? IraqTable() : NcapeTable()));
}

}  // namespace swappertest
