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

#ifdef _WIN32
#include <windows.h>
#endif

#include "converter/files/FilesSteps.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/install/RegistryInfo.h"
#include "converter/undo/Backup.h"
#include "converter/undo/Uninstall.h"
#include "installation/backup_record.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "tests/support/converter_paths.h"
#include "tests/support/host_link.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"

using testsupport::Scratch;
using undo::UndoResult;

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;  // relative path -> bytes ("/" for a folder)
using Lines = std::vector<std::string>;

// `expected`, one after another, somewhere in `lines`.
bool HasLines(const Lines& lines, const Lines& expected) {
    return std::search(lines.begin(), lines.end(), expected.begin(), expected.end()) != lines.end();
}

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
        ASSERT_EQ(testsupport::BeginConversion(), 0);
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
        EXPECT_TRUE(HasLines(lines, {"  Left", "    " + s.Win("F18\\" + left)})) << left;
    EXPECT_EQ(dialog.Messages(),
              (Lines{"JF18 is back as it was before the conversion. 3 files that the converter "
                     "did not write were left where the player put them; the log names them."}));
    EXPECT_EQ(dialog.MessageKinds(),
              std::vector<platform::MessageKind>{platform::MessageKind::Information});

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
        EXPECT_EQ(dialog.MessageKinds(),
                  std::vector<platform::MessageKind>{platform::MessageKind::Warning});
        EXPECT_EQ(Read("F18"), converted);
    }
}

// A stopped undo (here a file that cannot be replaced, as on a full disk)
// keeps every original in the backup, and the next undo completes.
// The player's edits of the theatre's own files after a finished conversion
// are kept before a second conversion replaces them, and the undo gives
// them back where the player had them.
TEST_F(Undo, ThePlayersEditsInTheTheatreAreKeptAndGivenBack) {
    Convert("one ");
    ASSERT_TRUE(installation::MarkConversionComplete(s.Win("F18\\").c_str()));
    s.Write("F18\\iraq\\iraq.til", "the player's til");
    s.Write("F18\\iraq\\landpal.pcx", "the player's palette");
    Convert("two ");
    EXPECT_EQ(s.Text("F18\\iraq\\iraq.til"), "iraq.til");  // JF15's, copied again
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\iraq\\iraq.til"), "the player's til");
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\iraq\\landpal.pcx"), "the player's palette");
    // A third conversion keeps what is kept, and the undo gives it back.
    Convert("three ");
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\iraq\\iraq.til"), "the player's til");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(s.Text("F18\\iraq\\iraq.til"), "the player's til");
    EXPECT_EQ(s.Text("F18\\iraq\\landpal.pcx"), "the player's palette");
    Tree expected = before;
    expected["iraq"] = "/";
    expected["iraq/iraq.til"] = "the player's til";
    expected["iraq/landpal.pcx"] = "the player's palette";
    EXPECT_EQ(Read("F18"), expected);
}

#ifdef _WIN32
// A file or folder another program holds open without sharing cannot be
// read, replaced or removed: the undo leaves it and its entry, says so and
// ends stopped; once it is closed the next undo completes.
TEST_F(Undo, WhatAnotherProgramHoldsIsLeftForTheNextUndo) {
    for (const char* heldPath : {"F18\\ncape\\objects\\bukbld1b.3dg",
                                 "F18\\ncape\\objects\\ruin.pcx", "F18\\iraqMission"}) {
        SCOPED_TRACE(heldPath);
        Convert("one ");
        const bool folder = std::string(heldPath) == "F18\\iraqMission";
        HANDLE held = CreateFileA(s.Win(heldPath).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(RunUndo(), UndoResult::Stopped);
        ASSERT_EQ(dialog.Messages().size(), 1u);
        EXPECT_EQ(dialog.Messages()[0].find("JF18 is back"), std::string::npos)
            << dialog.Messages()[0];
        CloseHandle(held);
        EXPECT_TRUE(s.Exists(heldPath));
        EXPECT_EQ(RunUndo(), UndoResult::Done);
        EXPECT_EQ(Read("F18"), before);
    }
}
#endif

TEST_F(Undo, AStoppedUndoLosesNothingAndTheNextCompletesIt) {
    Convert("one ");
    ASSERT_TRUE(platform::RemoveFile(s.Win("F18\\ncape\\objects\\roof.pcx").c_str()));
    s.MakeDirs("F18\\ncape\\objects\\roof.pcx");
    EXPECT_EQ(RunUndo(), UndoResult::Stopped);
    const Lines lines = dialog.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"  Cannot restore", "    " + s.Win("F18\\ncape\\objects\\roof.pcx")}));
    EXPECT_EQ(dialog.MessageKinds(),
              std::vector<platform::MessageKind>{platform::MessageKind::Error});
    // The path on a line of its own, and advice for what is in the way: a
    // folder, which no free disk space would move.
    EXPECT_EQ(
        dialog.Messages(),
        Lines{"The undo stopped:\n" + s.Win("F18\\ncape\\objects\\roof.pcx") +
              "\ncould not be restored: Is a directory. Nothing of JF18's own is lost, and the "
              "record in the backup still names what is left: move the folder in its place "
              "out of the way, then run the undo again."});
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
    ResetRegistryInfo();
    ResetNewWorldPath();
    testsupport::SetConverterPaths(s, "F18\\");
    s.MakeDirs("F18\\iraq\\plugin");
    EXPECT_EQ(CopyUnchangedFiles(MakeStepContext(dialog, 4), NewWorldPath, "iraq", 1), kCopyFailed);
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
    // The file in the backup that no accepted entry names is not the undo's.
    Tree expected = before;
    expected["iraq"] = "/";
    expected["iraq/backup"] = "/";
    expected["iraq/backup/outside.txt"] = "kept?";
    EXPECT_EQ(Read("F18"), expected);
}

TEST_F(Undo, WithoutABackupRecord) {
    EXPECT_EQ(RunUndo(), UndoResult::NothingToUndo);
    EXPECT_EQ(Read("F18"), before);
    // A theatre with no record: nothing there is proven the converter's.
    s.MakeDirs("F18\\iraq");
    s.Write("F18\\iraq\\iraq.smp", "smp");
    const Tree converted = Read("F18");
    EXPECT_EQ(RunUndo(), UndoResult::Refused);
    EXPECT_EQ(Read("F18"), converted);
    EXPECT_EQ(dialog.Messages(),
              (Lines{"No record of a conversion in\n" + s.Win("F18\\iraq\\backup\\") +
                     "\nso nothing in the converted theatre is proven the converter's, and the "
                     "undo leaves it. If another converter, or one before there was a record, "
                     "replaced object files in ncape\\objects, the undo cannot give them back. "
                     "Nothing was changed."}));

    // Files in a backup folder whose record is gone are not cleared either.
    ASSERT_TRUE(platform::RemoveFile(s.Win("F18\\iraq\\iraq.smp").c_str()));
    s.MakeDirs("F18\\iraq\\backup");
    s.Write("F18\\iraq\\backup\\ruin.pcx", "JF18 ruin.pcx");
    EXPECT_EQ(RunUndo(), UndoResult::Refused);
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\ruin.pcx"), "JF18 ruin.pcx");
    ASSERT_TRUE(platform::RemoveFile(s.Win("F18\\iraq\\backup\\ruin.pcx").c_str()));
    s.Write("F18\\iraq\\iraq.smp", "smp");

    // Converted again over it: with only the terrain there, no earlier
    // conversion is taken to have replaced object files, and the terrain,
    // not proven the converter's, is kept and given back.
    const std::string kept =
        "JF18 is back as it was before the conversion. 1 file that the "
        "converter did not write was left where the player put them; the "
        "log names them.";
    Convert("one ");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(dialog.Messages(), (Lines{kept}));
    EXPECT_EQ(s.Text("F18\\iraq\\iraq.smp"), "smp");

    // A conversion made before there was a record left JF15's object files
    // in JF18's folder: then the record says so, and the undo tells what it
    // cannot give back.
    for (const char* name : ObjectFileNames)
        s.Write(std::string("F18\\ncape\\objects\\") + name,
                s.Read(std::string("JF15\\iraq\\objects\\") + name));
    Convert("one ");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(
        dialog.Messages(),
        (Lines{kept + " The object files that a conversion made before the backup replaced in "
                      "ncape\\objects could not be given back."}));
}

}  // namespace

namespace {

void Append(Scratch& s, const std::string& relative, const std::string& text) {
    std::vector<uint8_t> bytes = s.Read(relative);
    bytes.insert(bytes.end(), text.begin(), text.end());
    s.Write(relative, bytes);
}

std::string Last(const std::string& relative) { return relative.substr(relative.rfind('\\') + 1); }

// Entries naming files outside the places a conversion writes (JF18's data
// folder and wrapper.dll, a folder that is a link elsewhere) are never used:
// each is logged, and the files stay.
TEST_F(Undo, ARecordEntryCountsOnlyInThePlacesAConversionWrites) {
    Convert("one ");
    s.MakeDirs("elsewhere");
    s.Write("elsewhere\\victim.txt", "the player's");
    testsupport::HostLinks links(s);
    links.Make("F18\\link", "elsewhere");
    s.Write("F18\\wrapper.dll", "JF18's wrapper");
    const std::vector<std::string> ignored = {"link\\victim.txt",         "wrapper.dll",
                                              "data\\fence.dat",          "ncape\\objects\\..\\x",
                                              "iraq\\backup\\record.txt", "ncape\\ncape.fam"};
    std::string lines;
    for (const std::string& path : {ignored[0], ignored[2], ignored[3], ignored[4]})
        lines += "created " + path + "\r\n";
    lines += "copied " + ignored[1] + "\r\n" + "kept " + ignored[5] + "\r\n";
    Append(s, "F18\\iraq\\backup\\record.txt", lines);
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(s.Text("elsewhere\\victim.txt"), "the player's");
    EXPECT_EQ(s.Text("F18\\link\\victim.txt"), "the player's");
    EXPECT_EQ(s.Text("F18\\wrapper.dll"), "JF18's wrapper");
    EXPECT_EQ(s.Text("F18\\data\\fence.dat"), "ncape fence");
    for (const std::string& path : ignored)
        EXPECT_TRUE(
            HasLines(dialog.Lines(),
                     {"  Ignored in the record (not a place a conversion writes):", "    " + path}))
            << path;
}

// A player's own file in the backup folder stays, and so does the folder.
TEST_F(Undo, LeavesThePlayersFilesInTheBackupFolder) {
    Convert("one ");
    s.Write("F18\\iraq\\backup\\my-notes.txt", "notes");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    Tree expected = before;
    expected["iraq"] = "/";
    expected["iraq/backup"] = "/";
    expected["iraq/backup/my-notes.txt"] = "notes";
    EXPECT_EQ(Read("F18"), expected);
    EXPECT_TRUE(
        HasLines(dialog.Lines(), {"  Left", "    " + s.Win("F18\\iraq\\backup\\my-notes.txt")}));
}

// A file the conversion added or replaced that the player changed since is
// left as the player has it, and the log names it; JF18's own kept copy
// stays in the backup.
TEST_F(Undo, LeavesWhatChangedSinceTheConversion) {
    Convert("one ");
    s.Write("F18\\ncape\\objects\\mosque2b.3dg", "the player's mosque");
    s.Write("F18\\ncape\\objects\\roof.pcx", "the player's roof");
    s.Write("F18\\iraq\\plugin\\a.dll", "the player's a.dll");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\mosque2b.3dg"), "the player's mosque");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\roof.pcx"), "the player's roof");
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\roof.pcx"), "JF18 roof.pcx");
    EXPECT_EQ(s.Text("F18\\iraq\\plugin\\a.dll"), "the player's a.dll");
    for (const char* path :
         {"ncape\\objects\\mosque2b.3dg", "ncape\\objects\\roof.pcx", "iraq\\plugin\\a.dll"})
        EXPECT_TRUE(HasLines(dialog.Lines(), {"  Left (changed since the conversion):",
                                              "    " + s.Win(std::string("F18\\") + path)}))
            << path;
    // Everything else is back.
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\kbuild1b.3dg"), "JF18 kbuild1b.3dg");
    EXPECT_FALSE(s.Exists("F18\\ncape\\objects\\bukbld1b.3dg"));
}

// A second conversion keeps the player's versions before it overwrites them,
// so that the undo gives them back; JF18's own original stays kept beside.
TEST_F(Undo, ASecondConversionKeepsThePlayersFiles) {
    Convert("one ");
    s.Write("F18\\ncape\\objects\\mosque2b.3dg", "the player's mosque");
    s.Write("F18\\ncape\\objects\\ruin.pcx", "the player's ruin");
    Convert("two ");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\mosque2b.3dg"), "two mosque2b.3dg");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\ruin.pcx"), "two ruin.pcx");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\mosque2b.3dg"), "the player's mosque");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\ruin.pcx"), "the player's ruin");
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\ruin.pcx.jf18"), "JF18 ruin.pcx");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\roof.pcx"), "JF18 roof.pcx");
    EXPECT_FALSE(s.Exists("F18\\ncape\\objects\\bukbld1b.3dg"));
    EXPECT_TRUE(HasLines(dialog.Lines(), {"  Kept JF18's own, which the player had replaced:",
                                          "    " + s.Win("F18\\iraq\\backup\\ruin.pcx.jf18")}));
    EXPECT_EQ(dialog.Messages(),
              (Lines{"JF18 is back as it was before the conversion. JF18's own version of 1 file "
                     "that the player had replaced is kept as <name>.jf18 in\n" +
                     s.Win("F18\\iraq\\backup\\")}));
    // A third conversion and its undo: the player's versions again, JF18's
    // own still beside them.
    Convert("three ");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\mosque2b.3dg"), "the player's mosque");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\ruin.pcx"), "the player's ruin");
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\ruin.pcx.jf18"), "JF18 ruin.pcx");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\kbuild1b.3dg"), "JF18 kbuild1b.3dg");
}

// A link in place of a folder the undo works in stops it before it changes
// anything, with a message that names the link; what the link leads to is
// untouched.
TEST_F(Undo, StopsAtALinkInTheFoldersItWorksIn) {
    for (const std::string folder :
         {"iraq\\backup", "iraq\\plugin", "iraq", "iraqMission", "ncape\\objects"}) {
        SCOPED_TRACE(folder);
        Convert("one ");
        s.MakeDirs("elsewhere");
        fs::rename(s.Local("F18\\" + folder), s.Local("elsewhere\\" + Last(folder)));
        {
            testsupport::HostLinks links(s);
            links.Make("F18\\" + folder, "elsewhere\\" + Last(folder));
            s.Write("elsewhere\\doc1.txt", "the player's");
            s.Write("elsewhere\\ro.txt", "the player's, read-only");
            s.SetReadOnly("elsewhere\\ro.txt", true);
            const Tree converted = Read("F18"), outside = Read("elsewhere");
            EXPECT_EQ(RunUndo(), UndoResult::Refused);
            EXPECT_EQ(Read("F18"), converted);
            EXPECT_EQ(Read("elsewhere"), outside);
            ASSERT_EQ(dialog.Messages().size(), 1u);
            EXPECT_NE(dialog.Messages()[0].find(s.Win("F18\\" + folder)), std::string::npos)
                << dialog.Messages()[0];
            EXPECT_NE(dialog.Messages()[0].find("Nothing was changed."), std::string::npos);
        }
        // Put back as it was, the undo completes.
        fs::rename(s.Local("elsewhere\\" + Last(folder)), s.Local("F18\\" + folder));
        s.SetReadOnly("elsewhere\\ro.txt", false);
        fs::remove_all(s.Local("elsewhere"));
        EXPECT_EQ(RunUndo(), UndoResult::Done);
        EXPECT_EQ(Read("F18"), before);
    }
}

// The theatre's outputs: with the completion mark, those that changed since
// stay; without one (a conversion that did not finish), all go.
TEST_F(Undo, RemovesTheOutputsAsTheMarkHasThem) {
    Convert("one ");
    for (const std::string& name : installation::TheatreOutputs())
        if (!s.Exists("F18\\iraq\\" + name)) s.Write("F18\\iraq\\" + name, "one " + name);
    ASSERT_TRUE(installation::MarkConversionComplete(s.Win("F18\\").c_str()));
    s.Write("F18\\iraq\\iraq.ins", "the player's edit");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(s.Text("F18\\iraq\\iraq.ins"), "the player's edit");
    EXPECT_FALSE(s.Exists("F18\\iraq\\iraq.smp"));
    EXPECT_TRUE(HasLines(dialog.Lines(), {"  Left (changed since the conversion):",
                                          "    " + s.Win("F18\\iraq\\iraq.ins")}));
    EXPECT_EQ(dialog.Messages(),
              (Lines{"JF18 is back as it was before the conversion. 1 file that the converter "
                     "did not write was left where the player put them; the log names them."}));
}

// A record of the first form proves nothing: what it names stays, and the
// log says why.
TEST_F(Undo, LeavesWhatARecordOfTheFirstFormNames) {
    Convert("one ");
    s.Write("F18\\iraq\\backup\\record.txt",
            "kept ncape\\objects\\ruin.pcx\r\ncreated ncape\\objects\\bukbld1b.3dg\r\n");
    EXPECT_EQ(RunUndo(), UndoResult::Done);
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\bukbld1b.3dg"), "one bukbld1b.3dg");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\ruin.pcx"), "one ruin.pcx");
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\ruin.pcx"), "JF18 ruin.pcx");
    for (const char* path : {"ncape\\objects\\ruin.pcx", "ncape\\objects\\bukbld1b.3dg"})
        EXPECT_TRUE(HasLines(dialog.Lines(), {"  Left (not proven the conversion's):",
                                              "    " + s.Win(std::string("F18\\") + path)}))
            << path;
}

}  // namespace
