// A registry write that fails shows its message and stops neither the later
// writes nor the file copies; wrapper.dll is left as it was, so that its side
// names never belong to a theatre the registry does not name.
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class WriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, ShowsItsMessageAndGoesOn) {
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
    testsupport::WriteConvertedTheatre(s, dir);
    for (const char* name : kDataFiles) s.Write(dir + "data\\" + name, DataFile("ncape", name));
    s.Write(dir + "wrapper.dll", swappertest::Wrapper());
    const std::string install = s.Win(dir);
    Fake().values = {{"WorldPath", install + "ncape\\"},
                     {"terrain", install + "ncape\\"},
                     {"WorldName", "ncape"},
                     {"mission", install + "Mission\\"}};
    Fake().refused = c.refused;

    testsupport::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, "iraq");
    std::vector<std::string> messages = c.messages;
    messages.push_back(
        "wrapper.dll was not changed, as JF18's registry values could not all be written.");
    EXPECT_EQ(dialog.Messages(), messages);

    const std::map<std::string, std::string> written = {{"WorldPath", install + "iraq\\"},
                                                        {"terrain", install + "iraq\\"},
                                                        {"WorldName", "iraq"},
                                                        {"mission", install + "iraqMission\\"}};
    for (const auto& [name, value] : written) {
        if (c.refused.count(name) == 0)
            EXPECT_EQ(Fake().values[name], value) << name;
        else
            EXPECT_NE(Fake().values[name], value) << name;
    }
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(dir + "data\\" + name), DataFile("iraq", name)) << name;
    EXPECT_EQ(s.Read(dir + "wrapper.dll"), swappertest::Wrapper());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailure,
    ::testing::Values(FailureCase{"worldPath", {"WorldPath"}, {"Trouble -002"}},
                      FailureCase{"terrain", {"terrain"}, {"Trouble -003"}},
                      FailureCase{"worldName", {"WorldName"}, {"Trouble -004"}},
                      FailureCase{"mission", {"mission"}, {"Trouble -005"}},
                      FailureCase{
                          "all",
                          {"WorldPath", "terrain", "WorldName", "mission"},
                          {"Trouble -002", "Trouble -003", "Trouble -004", "Trouble -005"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
