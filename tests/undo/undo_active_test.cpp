// The undo is refused while any part of the converted theatre is JF18's
// active one, as a switch stopped half way leaves it: one registry value, one
// data file or the Gulf side names in wrapper.dll. Nothing is changed then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "converter/files/FilesSteps.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/install/RegistryInfo.h"
#include "converter/undo/Backup.h"
#include "converter/undo/Uninstall.h"
#include "installation/active_theatre.h"
#include "installation/side_names.h"
#include "tests/support/converter_paths.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"

using testsupport::Scratch;
using undo::UndoResult;

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

constexpr const char* kKey = "Software\\Jane's Combat Simulations\\F18";
// Read() adds these to its snapshot, so a refused undo that touched one of them would fail the
// comparison just as a changed file would.
const char* const kValues[] = {"WorldPath", "terrain", "WorldName", "mission"};

// Places the side name table straight after the briefing key entry, with filler on both sides, so
// the table starts 300 bytes plus the entry's length into the file. Taking the array by reference
// keeps its size: std::end works on it, and a table of another length does not compile.
std::string Wrapper(const uint8_t (&table)[installation::kSideNameTableBytes]) {
    std::string bytes(300, 'w');
    bytes.append(std::begin(installation::BriefingKeyEntry),
                 std::end(installation::BriefingKeyEntry));
    bytes.append(std::begin(table), std::end(table));
    return bytes + std::string(100, 'x');
}

struct ActiveUndo : ::testing::Test {
    // Builds the installation first and converts it last, since Step 4 copies from the folders
    // written here. A failed ASSERT in SetUp also keeps the test body from running on a half-made
    // installation.
    void SetUp() override {
        for (const char* dir :
             {"JF15\\iraq\\objects", "F18\\ncape\\objects", "F18\\ncape\\plugin", "F18\\Mission",
              "F18\\data", "F18\\iraqMission", "F18\\iraq\\plugin"})
            s.MakeDirs(dir);
        for (const char* name : ObjectFileNames)
            s.Write(std::string("JF15\\iraq\\objects\\") + name, std::string("JF15 ") + name);
        s.Write("JF15\\iraq\\iraq.til", "til");
        for (const char* name : {"landpal.pcx", "firepal.pcx", "overcast.pcx", "skypal.pcx",
                                 "stormy.pcx", "ncape.fam"})
            s.Write(std::string("F18\\ncape\\") + name, std::string("ncape ") + name);
        for (const char* name : installation::kDataFiles) {
            s.Write(std::string("F18\\ncape\\") + name, std::string("ncape ") + name);
            s.Write(std::string("F18\\data\\") + name, std::string("ncape ") + name);
            s.Write(std::string("F18\\iraq\\") + name, std::string("iraq ") + name);
        }
        s.Write("F18\\wrapper.dll", Wrapper(installation::kNcapeSideNameTable));
        SetValues("ncape\\", "ncape", "Mission\\");

        // NewWorldPath and the like outlive a test, while each test has its own scratch folder, so
        // they are cleared before the new paths are set.
        ResetRegistryInfo();
        ResetNewWorldPath();
        testsupport::SetConverterPaths(s, "F18\\");
        ASSERT_EQ(testsupport::BeginConversion(), 0);
        testsupport::RecordingDialog steps;
        // Step 4 leaves the record that the undo works from. Without it the undo would also
        // refuse, but with another message.
        ASSERT_EQ(CopyUnchangedFiles(MakeStepContext(steps, 4), NewWorldPath, "iraq", 1), 0);
    }

    void SetValues(const std::string& theatre, const std::string& name,
                   const std::string& mission) {
        s.SetValue(kKey, "WorldPath", s.Win("F18\\" + theatre));
        s.SetValue(kKey, "terrain", s.Win("F18\\" + theatre));
        s.SetValue(kKey, "WorldName", name);
        s.SetValue(kKey, "mission", s.Win("F18\\" + mission));
    }

    // Every file and folder of the installation, and JF18's four values.
    Tree Read() const {
        Tree tree;
        const fs::path root = s.Local("F18");
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string name = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path(), std::ios::binary);
            // A folder is entered as "/", so one that is added or removed shows up even when it is
            // empty.
            tree[name] =
                entry.is_directory() ? "/" : std::string(std::istreambuf_iterator<char>(in), {});
        }
        for (const char* value : kValues)
            tree[std::string("registry ") + value] = s.Value(kKey, value);
        return tree;
    }

    UndoResult RunUndo() {
        // A fresh dialog for each run, so that Messages() holds what this undo said and nothing
        // from an earlier case.
        dialog = testsupport::RecordingDialog{};
        return undo::UninstallConversion(dialog, IDC_LOG);
    }

    Scratch s;
    testsupport::RecordingDialog dialog;
};

// Each part on the converted theatre alone, the rest on ncape.
TEST_F(ActiveUndo, AnyPartLeftOnTheConvertedTheatreRefusesIt) {
    const struct {
        const char* label;
        std::string value;  // set to the converted theatre's
        std::string data;   // copied from iraq\ into data\ .
        bool sideNames;
    } kCases[] = {
        {"WorldPath", "WorldPath", "", false}, {"terrain", "terrain", "", false},
        {"WorldName", "WorldName", "", false}, {"mission", "mission", "", false},
        {"fence.dat", "", "fence.dat", false}, {"sdefmape.bmp", "", "sdefmape.bmp", false},
        {"wrapper.dll", "", "", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // The previous case left one part on iraq, so all of them go back to ncape first. The
        // conversion itself is not repeated, because a refused undo leaves it in place.
        SetValues("ncape\\", "ncape", "Mission\\");
        for (const char* name : installation::kDataFiles)
            s.Write(std::string("F18\\data\\") + name, std::string("ncape ") + name);
        s.Write("F18\\wrapper.dll", Wrapper(installation::kNcapeSideNameTable));

        if (c.value == "WorldName")
            s.SetValue(kKey, "WorldName", "iraq");
        else if (c.value == "mission")
            s.SetValue(kKey, "mission", s.Win("F18\\IRAQMISSION"));  // any case, no backslash
        else if (!c.value.empty())
            s.SetValue(kKey, c.value, s.Win("F18\\iraq\\"));
        // The same bytes SetUp gave iraq\, for example "iraq fence.dat" where ncape has "ncape
        // fence.dat".
        if (!c.data.empty()) s.Write("F18\\data\\" + c.data, "iraq " + c.data);
        if (c.sideNames) s.Write("F18\\wrapper.dll", Wrapper(installation::kIraqSideNameTable));

        // Taken after the case's own change, so the comparison below sees only what the undo did.
        const Tree before = Read();
        EXPECT_EQ(RunUndo(), UndoResult::Refused);
        EXPECT_EQ(dialog.Messages(), Lines{undo::kUndoActiveMessage});
        EXPECT_EQ(Read(), before);
    }
}

// With everything back on ncape the undo goes ahead, also when a data file
// of the converted theatre is the same as JF18's own (it tells nothing).
TEST_F(ActiveUndo, GoesAheadWhenNothingIsOnTheConvertedTheatre) {
    s.Write("F18\\iraq\\fence.dat", "ncape fence.dat");
    EXPECT_EQ(installation::ActivePartsOfConvertedTheatre(s.Win("F18\\").c_str()).Any(), false);
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_FALSE(s.Exists("F18\\iraq\\backup"));
}

}  // namespace
