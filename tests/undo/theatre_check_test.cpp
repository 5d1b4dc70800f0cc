// What the converted theatre is, as the swapper and --status read it: a
// finished conversion of ours (with the player's edits in it or not), one
// that did not finish, one made elsewhere, or none; and what breaks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "converter/files/FilesSteps.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/install/RegistryInfo.h"
#include "installation/backup_record.h"
#include "installation/converted_theatre.h"
#include "installation/theatre_layout.h"
#include "tests/support/converter_paths.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"

using installation::TheatreCheck;
using testsupport::Scratch;

namespace {

using Names = std::vector<std::string>;

// JF15 and JF18 as Step 4 reads them, converted by Steps 2 and 4 with the
// other outputs written at the sizes their formats fix, and marked complete.
struct Converted {
    explicit Converted(const std::function<void(Scratch&)>& before = {}) {
        for (const char* dir : {"JF15\\iraq\\objects", "F18\\ncape\\objects", "F18\\ncape\\plugin"})
            s.MakeDirs(dir);
        for (const char* name : ObjectFileNames)
            s.Write(std::string("JF15\\iraq\\objects\\") + name, std::string("JF15 ") + name);
        s.Write("JF15\\iraq\\iraq.til", "til");
        for (const char* name : installation::kPalettes)
            s.Write(std::string("F18\\ncape\\") + name, name);
        s.Write("F18\\ncape\\ncape.fam", "fam");
        s.Write("F18\\ncape\\plugin\\a.dll", "plug-in");
        s.Write("F18\\ncape\\objects\\ruin.pcx", "JF18's own ruin");
        if (before) before(s);
        ResetRegistryInfo();
        ResetNewWorldPath();
        testsupport::SetConverterPaths(s, "F18\\");
        EXPECT_EQ(testsupport::BeginConversion(), 0);
        testsupport::RecordingDialog dialog;
        EXPECT_EQ(CopyUnchangedFiles(MakeStepContext(dialog, 4), NewWorldPath, "iraq", 1), 0);
        for (const std::string& name : installation::TheatreOutputs()) {
            const std::string path = "F18\\iraq\\" + name;
            if (!s.Exists(path) && name.find(".pcx") == std::string::npos) s.Write(path, name);
            if (installation::FixedOutputSize(name) >= 0)
                s.Resize(path, installation::FixedOutputSize(name));
        }
        EXPECT_TRUE(installation::MarkConversionComplete(Install().c_str()));
    }
    std::string Install() const { return s.Win("F18\\"); }
    TheatreCheck Check() const { return installation::CheckConvertedTheatre(Install().c_str()); }

    Scratch s;
};

TEST(TheatreCheck, AFinishedConversionIsSwitchable) {
    Converted c;
    const TheatreCheck check = c.Check();
    EXPECT_EQ(check.made, TheatreCheck::Made::Finished);
    EXPECT_TRUE(check.Switchable()) << check.Why();
    EXPECT_EQ(check.changed, Names{});
    EXPECT_EQ(check.lacking, Names{});
}

// The mark covers what the conversion put outside its theatre folder too.
TEST(TheatreCheck, ObjectAndPlugInCopiesGoneBreakIt) {
    for (const char* gone : {"ncape\\objects\\kbuild1b.3dg", "ncape\\objects\\ruin.pcx",
                             "iraq\\plugin\\a.dll", "iraq\\iraq.rdu", "iraqMission"}) {
        SCOPED_TRACE(gone);
        Converted c;
        std::filesystem::remove_all(c.s.Local(std::string("F18\\") + gone));
        const TheatreCheck check = c.Check();
        EXPECT_FALSE(check.Switchable());
        const std::string name = std::string(gone).rfind("iraq\\iraq", 0) == 0
                                     ? std::string(gone).substr(5)
                                     : std::string(gone);
        EXPECT_EQ(check.Why(), name + " is missing");
    }
}

// A file of the conversion the player edited since is the player's: the
// theatre is switched, and the edit named.
TEST(TheatreCheck, ThePlayersEditIsNamedNotRefused) {
    Converted c;
    c.s.Patch("F18\\iraq\\iraq.ins", 0, {'X'});
    c.s.Write("F18\\ncape\\objects\\mosque2b.3dg", "the player's mosque");
    const TheatreCheck check = c.Check();
    EXPECT_TRUE(check.Switchable()) << check.Why();
    EXPECT_EQ(check.changed, (Names{"iraq.ins", "ncape\\objects\\mosque2b.3dg"}));
}

// A palette JF18's own theatre lacks is neither made nor required.
TEST(TheatreCheck, AFileJF18LacksIsNeitherMadeNorRequired) {
    Converted c([](Scratch& s) { std::filesystem::remove(s.Local("F18\\ncape\\firepal.pcx")); });
    const TheatreCheck check = c.Check();
    EXPECT_TRUE(check.Switchable()) << check.Why();
    EXPECT_EQ(check.lacking, Names{"firepal.pcx"});
}

// No record: a theatre another converter made, switched when whole.
TEST(TheatreCheck, ATheatreMadeElsewhereIsSwitchedWhenWhole) {
    Converted c;
    std::filesystem::remove(c.s.Local("F18\\iraq\\backup\\record.txt"));
    TheatreCheck check = c.Check();
    EXPECT_EQ(check.made, TheatreCheck::Made::Elsewhere);
    EXPECT_TRUE(check.Switchable()) << check.Why();
    c.s.Resize("F18\\iraq\\iraq.smp", installation::kSmpBytes - 8);
    check = c.Check();
    EXPECT_FALSE(check.Switchable());
    EXPECT_EQ(check.Why(), "iraq.smp is cut short");
}

TEST(TheatreCheck, NotConvertedAndUnfinishedAreToldApart) {
    Scratch s;
    s.MakeDirs("F18\\ncape");
    TheatreCheck check = installation::CheckConvertedTheatre(s.Win("F18\\").c_str());
    EXPECT_EQ(check.made, TheatreCheck::Made::Nothing);
    EXPECT_EQ(check.Why(), "not converted");

    Converted c;
    ASSERT_TRUE(installation::ClearCompletionMark(c.Install().c_str(), false));
    check = c.Check();
    EXPECT_EQ(check.made, TheatreCheck::Made::Unfinished);
    EXPECT_EQ(check.Why(), "the conversion did not finish");
}

}  // namespace
