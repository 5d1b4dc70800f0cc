// Step 4 keeps what it replaces outside the new theatre, and the undo gives
// JF18 back from it: over real files in a scratch installation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
#include "platform/files.h"
#include "tests/support/converter_paths.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"

using testsupport::Scratch;
using undo::UndoResult;

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;  // relative path -> bytes ("/" for a folder)
using Lines = std::vector<std::string>;

constexpr const char* kKey = "Software\\Jane's Combat Simulations\\F18";
// JF18's own files under names of JF15's objects, and one it has alone.
const std::vector<std::string> kOwn = {"kbuild1b.3dg", "ruin.pcx", "roof.pcx", "f18hornb.3dg"};

struct Undo : ::testing::Test {
    void SetUp() override {
        for (const char* dir : {"JF15\\iraq\\objects", "F18\\ncape\\objects", "F18\\ncape\\plugin",
                                "F18\\Mission", "F18\\data"})
            s.MakeDirs(dir);
        for (const char* name : ObjectFileNames)
            s.Write(std::string("JF15\\iraq\\objects\\") + name, std::string("JF15 ") + name);
        for (const char* name : {"iraq.til"}) s.Write(std::string("JF15\\iraq\\") + name, name);
        for (const char* name : {"landpal.pcx", "firepal.pcx", "overcast.pcx", "skypal.pcx",
                                 "stormy.pcx", "ncape.fam", "plugin\\a.dll", "plugin\\notes"})
            s.Write(std::string("F18\\ncape\\") + name, std::string("ncape ") + name);
        for (const std::string& name : kOwn)
            s.Write("F18\\ncape\\objects\\" + name, "JF18 " + name);
        s.Write("F18\\data\\fence.dat", "ncape fence");
        s.SetValue(kKey, "WorldPath", s.Win("F18\\ncape\\"));
        before = Read("F18");
    }

    // Steps 2 and 4 of a conversion, and a few of the other steps' outputs.
    void Convert(const std::string& tag) {
        ResetRegistryInfo();
        ResetNewWorldPath();
        testsupport::SetConverterPaths(s, "F18\\");
        for (const char* dir : {"F18\\iraqMission", "F18\\iraq", "F18\\iraq\\plugin"})
            s.MakeDirs(dir);
        undo::BeginRecord(NewWorldPath, "iraq");  // as the step table does after Step 2
        for (const char* name : ObjectFileNames)
            s.Write(std::string("JF15\\iraq\\objects\\") + name, tag + name);
        testsupport::RecordingDialog dialog;
        ASSERT_EQ(CopyUnchangedFiles(MakeStepContext(dialog, 4), NewWorldPath, "iraq", 1), 0);
        EXPECT_EQ(dialog.Lines(), (Lines{"Step 4: Copy Unchanged Files", "Step 4 complete"}));
        for (const char* name : {"iraq.smp", "iraq.c4u", "iraq.ins", "iraq.rdu"})
            s.Write(std::string("F18\\iraq\\") + name, tag + name);
    }

    UndoResult RunUndo() {
        dialog = testsupport::RecordingDialog{};
        return undo::UninstallConversion(dialog, IDC_LOG);
    }

    Tree Read(const std::string& relative) const {
        Tree tree;
        const fs::path root = s.Local(relative);
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string name = fs::relative(entry.path(), root).generic_string();
            if (entry.is_directory()) {
                tree[name] = "/";
            } else {
                std::ifstream in(entry.path(), std::ios::binary);
                tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return tree;
    }

    Scratch s;
    Tree before;
    testsupport::RecordingDialog dialog;
};

TEST_F(Undo, TwoConversionsKeepTheOriginalsOnceAndTheUndoGivesThemBack) {
    Convert("one ");
    Convert("two ");
    // The kept originals are JF18's own bytes, not the first run's copies.
    for (const std::string name : {"kbuild1b.3dg", "ruin.pcx", "roof.pcx"}) {
        EXPECT_EQ(s.Text("F18\\iraq\\backup\\" + name), "JF18 " + name);
        EXPECT_EQ(s.Text("F18\\ncape\\objects\\" + name), "two " + name);
    }
    EXPECT_FALSE(s.Exists("F18\\iraq\\backup\\bukbld1b.3dg"));
    // The player's own files in the theatre and mission folders.
    s.Write("F18\\iraq\\fence.dat", "iraq fence");
    s.Write("F18\\iraq\\plugin\\mine.dll", "mine");
    s.Write("F18\\iraqMission\\gulf01.mis", "mission");

    EXPECT_EQ(RunUndo(), UndoResult::Done);
    Tree expected = before;
    expected["iraq"] = "/";
    expected["iraq/fence.dat"] = "iraq fence";
    expected["iraq/plugin"] = "/";
    expected["iraq/plugin/mine.dll"] = "mine";
    expected["iraqMission"] = "/";
    expected["iraqMission/gulf01.mis"] = "mission";
    EXPECT_EQ(Read("F18"), expected);
    const Lines lines = dialog.Lines();
    for (const std::string left :
         {"iraq\\fence.dat", "iraq\\plugin\\mine.dll", "iraqMission\\gulf01.mis"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), "  Left " + s.Win("F18\\" + left)),
                  lines.end())
            << left;
    EXPECT_EQ(dialog.Messages(),
              (Lines{"JF18 is back as it was before the conversion. 3 files that the converter "
                     "did not write were left where the player put them; the log names them."}));

    // With the player's files gone too, nothing of the conversion is left.
    for (const char* file :
         {"iraq\\fence.dat", "iraq\\plugin\\mine.dll", "iraqMission\\gulf01.mis"})
        platform::RemoveFile(s.Win(std::string("F18\\") + file).c_str());
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(Read("F18"), before);
    EXPECT_EQ(RunUndo(), UndoResult::NothingToUndo);
}

TEST_F(Undo, IsRefusedWhileTheConvertedTheatreIsActive) {
    Convert("one ");
    const Tree converted = Read("F18");
    for (const std::string worldPath : {"F18\\iraq\\", "F18\\IRAQ\\"}) {
        s.SetValue(kKey, "WorldPath", s.Win(worldPath));
        EXPECT_EQ(RunUndo(), UndoResult::Refused) << worldPath;
        EXPECT_EQ(dialog.Messages(),
                  (Lines{"The converted theatre \"iraq\" is JF18's active theatre: run Quintrel "
                         "and choose ncape first. Nothing was changed."}));
        EXPECT_EQ(Read("F18"), converted);
    }
}

// A stopped undo (here a file that cannot be replaced, as on a full disk)
// keeps every original in the backup, and the next undo completes.
TEST_F(Undo, AStoppedUndoLosesNothingAndTheNextCompletesIt) {
    Convert("one ");
    ASSERT_TRUE(platform::RemoveFile(s.Win("F18\\ncape\\objects\\roof.pcx").c_str()));
    s.MakeDirs("F18\\ncape\\objects\\roof.pcx");
    EXPECT_EQ(RunUndo(), UndoResult::Stopped);
    EXPECT_EQ(dialog.Lines().back(), "  Cannot restore " + s.Win("F18\\ncape\\objects\\roof.pcx"));
    for (const std::string name : {"kbuild1b.3dg", "ruin.pcx", "roof.pcx"})
        EXPECT_EQ(s.Text("F18\\iraq\\backup\\" + name), "JF18 " + name);

    fs::remove(s.Local("F18\\ncape\\objects\\roof.pcx"));
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(Read("F18"), before);
}

// When the original cannot be kept whole, it is not replaced: here the
// backup folder cannot be made, so no record can be written either.
TEST_F(Undo, AnOriginalThatCannotBeKeptIsNotReplaced) {
    s.MakeDirs("F18\\iraq");
    s.Write("F18\\iraq\\backup", "a file where the folder would go");
    Convert("one ");
    for (const std::string& name : kOwn)
        EXPECT_EQ(s.Text("F18\\ncape\\objects\\" + name), "JF18 " + name);
    EXPECT_FALSE(s.Exists("F18\\ncape\\objects\\bukbld1b.3dg"));
}

TEST_F(Undo, ARecordNeverSendsItOutsideTheInstallation) {
    Convert("one ");
    s.Write("outside.txt", "not JF18's");
    s.Write("F18\\iraq\\backup\\outside.txt", "kept?");
    std::vector<uint8_t> record = s.Read("F18\\iraq\\backup\\record.txt");
    for (const char* line :
         {"created ..\\outside.txt\r\n", "kept ..\\outside.txt\r\n", "created \\outside.txt\r\n",
          "created C:\\outside.txt\r\n", "created ncape\\..\\..\\outside.txt\r\n"})
        record.insert(record.end(), line, line + std::strlen(line));
    s.Write("F18\\iraq\\backup\\record.txt", record);
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(s.Text("outside.txt"), "not JF18's");
    EXPECT_EQ(Read("F18"), before);
}

TEST_F(Undo, WithoutABackupRecord) {
    EXPECT_EQ(RunUndo(), UndoResult::NothingToUndo);
    EXPECT_EQ(Read("F18"), before);
    // A theatre converted without a backup: its objects cannot be given back.
    s.MakeDirs("F18\\iraq");
    s.Write("F18\\iraq\\iraq.smp", "smp");
    const Tree converted = Read("F18");
    EXPECT_EQ(RunUndo(), UndoResult::Refused);
    EXPECT_EQ(Read("F18"), converted);
    EXPECT_EQ(dialog.Messages(),
              (Lines{"No backup in " + s.Win("F18\\iraq\\backup\\") +
                     ": this theatre was converted without one, so JF18's object files cannot "
                     "be given back. Nothing was changed."}));

    // Files in a backup folder whose record is gone are not cleared either.
    ASSERT_TRUE(platform::RemoveFile(s.Win("F18\\iraq\\iraq.smp").c_str()));
    s.MakeDirs("F18\\iraq\\backup");
    s.Write("F18\\iraq\\backup\\ruin.pcx", "JF18 ruin.pcx");
    EXPECT_EQ(RunUndo(), UndoResult::Refused);
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\ruin.pcx"), "JF18 ruin.pcx");
    ASSERT_TRUE(platform::RemoveFile(s.Win("F18\\iraq\\backup\\ruin.pcx").c_str()));
    s.Write("F18\\iraq\\iraq.smp", "smp");

    // Converted again over it, the record says so, and the undo tells what
    // it cannot give back.
    Convert("one ");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(dialog.Messages(),
              (Lines{"JF18 is back as it was before the conversion. The object files that a "
                     "conversion made before the backup replaced in ncape\\objects could not be "
                     "given back."}));
}

}  // namespace
