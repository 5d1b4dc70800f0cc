// A registry write that fails shows its message and the later writes are
// still tried; then every value written is put back, and neither the data
// files nor wrapper.dll are changed: JF18 is never left half switched.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/temporary_name.h"
#include "tests/support/recording_dialog.h"
#include "swapper/Swap.h"
#include "tests/swapper/fake_registry.h"
#include "tests/swapper/installation.h"
#include "tests/support/converted_theatre.h"

using swappertest::DataFile;
using swappertest::Fake;
using swappertest::kDataFiles;
using testsupport::Scratch;

namespace {

struct FailureCase {
    const char* label;
    std::set<std::string> refused;
    std::vector<std::string> messages;
    std::set<std::string> absent = {};  // values JF18's key lacks before the switch
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class WriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, ShowsItsMessageAndPutsBackTheOthers) {
    const FailureCase& c = GetParam();
    Scratch s;
    // The files of an installation; its registry values go to the fake.
    const std::string dir = "F18\\";
    for (const char* theatre : {"ncape", "iraq"}) {
        s.MakeDirs(dir + theatre);
        for (const char* name : kDataFiles)
            s.Write(dir + theatre + "\\" + name, DataFile(theatre, name));
    }
    s.MakeDirs(dir + "data");
    s.MakeDirs(dir + "iraqMission");
    EXPECT_TRUE(testsupport::WriteConvertedTheatre(s, dir));
    for (const char* name : kDataFiles) s.Write(dir + "data\\" + name, DataFile("ncape", name));
    s.Write(dir + "wrapper.dll", swappertest::Wrapper());
    const std::string install = s.Win(dir);
    Fake().values = {{"WorldPath", install + "ncape\\"},
                     {"terrain", install + "ncape\\"},
                     {"WorldName", "ncape"},
                     {"mission", install + "Mission\\"}};
    for (const std::string& name : c.absent) Fake().values.erase(name);
    const std::map<std::string, std::string> before = Fake().values;
    Fake().refused = c.refused;

    testsupport::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, "iraq");
    std::vector<std::string> messages = c.messages;
    messages.push_back(
        "JF18's theatre was not changed: the switch to iraq could not be completed, and what it "
        "had changed is back as it was.");
    EXPECT_EQ(dialog.Messages(), messages);

    // The values as they were, one that was not there included.
    EXPECT_EQ(Fake().values, before);
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(dir + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(dir + "wrapper.dll"), swappertest::Wrapper());
    for (const auto& entry : std::filesystem::directory_iterator(s.Local(dir + "data")))
        EXPECT_FALSE(platform::IsTemporaryName(entry.path().filename().string().c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailure,
    ::testing::Values(FailureCase{"worldPath", {"WorldPath"}, {"Trouble -002"}},
                      FailureCase{"terrain", {"terrain"}, {"Trouble -003"}},
                      FailureCase{"worldName", {"WorldName"}, {"Trouble -004"}},
                      FailureCase{"mission", {"mission"}, {"Trouble -005"}},
                      FailureCase{"all",
                                  {"WorldPath", "terrain", "WorldName", "mission"},
                                  {"Trouble -002", "Trouble -003", "Trouble -004", "Trouble -005"}},
                      FailureCase{
                          "missionWithTerrainAbsent", {"mission"}, {"Trouble -005"}, {"terrain"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
