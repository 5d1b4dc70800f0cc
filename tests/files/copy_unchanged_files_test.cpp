#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/files/FilesSteps.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/install/RegistryInfo.h"
#include "platform/changes.h"
#include "platform/files.h"
#include "platform/held_folders.h"
#include "tests/support/converter_paths.h"
#include "tests/support/host_link.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"
#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/write_limit.h"
#endif

using testsupport::Scratch;

namespace {

constexpr int kStep = 4;
constexpr int kBar = BarId(kStep);
using Lines = std::vector<std::string>;

const char* const kFixed[][2] = {
    {"JF15\\iraq\\iraq.til", "F18\\iraq\\iraq.til"},
    {"F18\\ncape\\landpal.pcx", "F18\\iraq\\landpal.pcx"},
    {"F18\\ncape\\firepal.pcx", "F18\\iraq\\firepal.pcx"},
    {"F18\\ncape\\overcast.pcx", "F18\\iraq\\overcast.pcx"},
    {"F18\\ncape\\skypal.pcx", "F18\\iraq\\skypal.pcx"},
    {"F18\\ncape\\stormy.pcx", "F18\\iraq\\stormy.pcx"},
    {"F18\\ncape\\ncape.fam", "F18\\iraq\\iraq.fam"},
};

// Both games' theatres, each file holding its own name and `tag`.
struct Step4 : ::testing::Test {
    void SetUp() override {
        ResetRegistryInfo();
        ResetNewWorldPath();
        testsupport::SetConverterPaths(s, "F18\\");
        for (const char* dir : {"JF15\\iraq\\objects", "F18\\ncape\\objects",
                                "F18\\ncape\\plugin\\sub", "F18\\iraq\\plugin"})
            s.MakeDirs(dir);
        Fill("one");
        s.Write("F18\\ncape\\objects\\kbuild1b.3dg", "JF18's own");
        s.Write("F18\\ncape\\plugin\\sub\\inner.dll", "inner");
        s.Write("F18\\iraq\\plugin\\b.txt", "kept");
    }

    void Fill(const std::string& tag) {
        for (const auto& row : kFixed) s.Write(row[0], tag + row[0]);
        for (const char* name : ObjectFileNames)
            s.Write(std::string("JF15\\iraq\\objects\\") + name, tag + name);
        for (const char* name : {"a.dll", "b.txt", "noext"})
            s.Write(std::string("F18\\ncape\\plugin\\") + name, tag + name);
    }
    int32_t Run(int32_t copyPluginsAndObjects) {
        return CopyUnchangedFiles(MakeStepContext(dialog, kStep), NewWorldPath, "iraq",
                                  copyPluginsAndObjects);
    }
    std::vector<int> Positions() {
        std::vector<int> positions;
        int pos = 0;
        for (const auto& e : dialog.BarEvents(kBar)) {
            if (e.kind == testsupport::RecordingDialog::Kind::StepIt) positions.push_back(++pos);
            if (e.kind == testsupport::RecordingDialog::Kind::Pos) positions.push_back(pos = e.a);
        }
        return positions;
    }
    std::vector<int> Range(int first, int last) {
        std::vector<int> v;
        for (int i = first; i <= last; ++i) v.push_back(i);
        return v;
    }

    Scratch s;
    testsupport::RecordingDialog dialog;
};

TEST_F(Step4, CopiesTheFixedFilesPluginsAndObjects) {
    ASSERT_EQ(Run(1), 0);
    for (const auto& row : kFixed) EXPECT_EQ(s.Text(row[1]), std::string("one") + row[0]);
    EXPECT_EQ(s.Text("F18\\iraq\\plugin\\a.dll"), "onea.dll");
    EXPECT_EQ(s.Text("F18\\iraq\\plugin\\noext"), "onenoext");
    EXPECT_EQ(s.Text("F18\\iraq\\plugin\\b.txt"), "kept");
    EXPECT_FALSE(s.Exists("F18\\iraq\\plugin\\sub"));
    EXPECT_FALSE(s.Exists("F18\\iraq\\plugin\\inner.dll"));
    for (const char* name : ObjectFileNames)
        EXPECT_EQ(s.Text(std::string("F18\\ncape\\objects\\") + name), std::string("one") + name);
    EXPECT_FALSE(s.Exists("F18\\iraq\\objects"));

    EXPECT_EQ(dialog.Lines(), (Lines{"Step 4: Copy Unchanged Files", "Step 4 complete"}));
    std::vector<int> want = Range(0, 57);
    want.push_back(60);
    EXPECT_EQ(Positions(), want);
    EXPECT_EQ(dialog.Bar(kBar).high, 60);
    EXPECT_EQ(dialog.Bar(kBar).step, 1);

    // Again over the new theatre: fresh copies, but plug-ins already there are kept
    // and new ones arrive.
    Fill("two");
    s.Write("F18\\ncape\\plugin\\c.dll", "new");
    ASSERT_EQ(Run(1), 0);
    for (const auto& row : kFixed) EXPECT_EQ(s.Text(row[1]), std::string("two") + row[0]);
    EXPECT_EQ(s.Text("F18\\iraq\\plugin\\a.dll"), "onea.dll");
    EXPECT_EQ(s.Text("F18\\iraq\\plugin\\c.dll"), "new");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\roof.pcx"), "tworoof.pcx");
}

TEST_F(Step4, OtherValuesCopyOnlyTheFixedFiles) {
    for (int32_t value : {0, 2, -1}) {
        dialog.events.clear();
        ASSERT_EQ(Run(value), 0);
        for (const auto& row : kFixed) EXPECT_EQ(s.Text(row[1]), std::string("one") + row[0]);
        EXPECT_FALSE(s.Exists("F18\\iraq\\plugin\\a.dll")) << value;
        EXPECT_EQ(s.Text("F18\\ncape\\objects\\kbuild1b.3dg"), "JF18's own");
        EXPECT_FALSE(s.Exists("F18\\ncape\\objects\\roof.pcx"));
        std::vector<int> want = Range(0, 7);
        want.push_back(60);
        EXPECT_EQ(Positions(), want) << value;
        EXPECT_EQ(dialog.Lines(), (Lines{"Step 4: Copy Unchanged Files", "Step 4 complete"}));
    }
}

// Missing sources, a missing plugin directory: nothing is said, the bar
// still counts every copy, and the step succeeds.
TEST_F(Step4, MissingFilesAreSkippedSilently) {
    platform::RemoveFile(s.Win("JF15\\iraq\\objects\\ruin.pcx").c_str());
    platform::RemoveFile(s.Win("F18\\ncape\\skypal.pcx").c_str());
    for (const char* name : {"a.dll", "b.txt", "noext", "sub\\inner.dll"})
        platform::RemoveFile(s.Win(std::string("F18\\ncape\\plugin\\") + name).c_str());
    s.Write("F18\\ncape\\objects\\ruin.pcx", "JF18's ruin");
    ASSERT_EQ(Run(1), 0);
    EXPECT_FALSE(s.Exists("F18\\iraq\\skypal.pcx"));
    EXPECT_EQ(s.Text("F18\\iraq\\stormy.pcx"), "oneF18\\ncape\\stormy.pcx");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\ruin.pcx"), "JF18's ruin");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\roof.pcx"), "oneroof.pcx");
    EXPECT_EQ(Positions().size(), 59u);
    EXPECT_EQ(dialog.Lines(), (Lines{"Step 4: Copy Unchanged Files", "Step 4 complete"}));
}

// A plug-in whose destination path would not fit 199 characters is never
// copied under a cut name: the others still arrive, and the step fails.
TEST_F(Step4, APathThatDoesNotFitIsSkipped) {
    const std::string longName(80, 'p');
    const std::string deepDir = "F18\\" + std::string(125 - s.Root().size(), 'n');
    ASSERT_LE(RegistryInfo.F18WorldPath + std::string("plugin\\") + longName,
              std::string(199, 'x'));
    s.MakeDirs(deepDir + "\\plugin");
    std::snprintf(NewWorldPath, platform::kPathSize, "%s", s.Win(deepDir + "\\").c_str());
    ASSERT_EQ(std::string(NewWorldPath).size(), 130u);
    s.Write("F18\\ncape\\plugin\\" + longName, "long");
    s.Write("F18\\ncape\\plugin\\" + std::string(60, 'q'), "fits");
    ASSERT_EQ(Run(1), kCopyFailed);

    std::vector<std::string> copied;
    std::string name;
    platform::FindHandle* find =
        platform::FindFirst((std::string(NewWorldPath) + "plugin\\*.*").c_str(), &name);
    ASSERT_NE(find, nullptr);
    do {
        if (name != "." && name != "..") copied.push_back(name);
    } while (platform::FindNext(find, &name));
    platform::FindEnd(find);
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"a.dll", "b.txt", "noext", std::string(60, 'q')}));
    EXPECT_EQ(dialog.Lines(), (Lines{"Step 4: Copy Unchanged Files",
                                     "  Trouble copying " + longName + ": path too long"}));
}

}  // namespace

namespace {

bool HasLine(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A file where the backup folder goes: no original can be kept, so no object
// file is copied over one, and the step says so instead of completing.
TEST_F(Step4, FailsWhenTheBackupCannotBeKept) {
    s.Write("F18\\iraq\\backup", "a file where the folder would go");
    EXPECT_EQ(Run(1), kCopyFailed);
    const Lines lines = dialog.Lines();
    EXPECT_FALSE(HasLine(lines, "Step 4 complete"));
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\kbuild1b.3dg"), "JF18's own");
    const std::string trouble = "  Trouble copying " + s.Win("JF15\\iraq\\objects\\kbuild1b.3dg") +
                                " to " + s.Win("F18\\ncape\\objects\\kbuild1b.3dg") + ": ";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, trouble.size(), trouble) == 0;
    })) << trouble;
    // Every copy that can be made still is; the bar stands where the step left it.
    for (const auto& row : kFixed) EXPECT_EQ(s.Text(row[1]), std::string("one") + row[0]);
    EXPECT_EQ(Positions().back(), 57);
}

// A destination that cannot be replaced (JF18's own read-only file): the
// original is kept, the copy fails with the system's reason.
TEST_F(Step4, FailsWithTheReasonWhenADestinationCannotBeWritten) {
    s.SetReadOnly("F18\\ncape\\objects\\kbuild1b.3dg", true);
    EXPECT_EQ(Run(1), kCopyFailed);
    const Lines lines = dialog.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Step 4: Copy Unchanged Files");
    const std::string trouble = "  Trouble copying " + s.Win("JF15\\iraq\\objects\\kbuild1b.3dg") +
                                " to " + s.Win("F18\\ncape\\objects\\kbuild1b.3dg") + ": ";
    EXPECT_EQ(lines[1].compare(0, trouble.size(), trouble), 0) << lines[1];
    EXPECT_GT(lines[1].size(), trouble.size());
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\kbuild1b.3dg"), "JF18's own");
    EXPECT_EQ(s.Text("F18\\ncape\\objects\\roof.pcx"), "oneroof.pcx");
}

// A player's file that appears in an empty place once the plan has kept
// what it replaces, and before its copy: nothing kept holds it, so the copy
// fails, named, and the player's file stays as it is.
TEST_F(Step4, AFileThatAppearsBeforeItsCopyIsLeftAsItIs) {
    const std::string name = ObjectFileNames[ObjectFileCount - 1];
    const std::string place = "F18\\ncape\\objects\\" + name;
    struct Appearing {
        Scratch* s;
        std::string first, place;
        bool done = false;
    } appearing{&s, std::string("F18\\ncape\\objects\\") + ObjectFileNames[1], place};
    // Held, as a run holds them: the Windows seam counts its changes there.
    platform::HeldFolders held;
    std::string why;
    for (const char* folder : {"F18\\", "F18\\ncape\\objects\\"})
        ASSERT_TRUE(held.Hold(s.Win(folder).c_str(), &why)) << why;
    // Once the second object file is copied (the first, kbuild1b.3dg, is
    // there from the start), the plan is made.
    platform::SetChangeHookForTests(
        [](platform::Change, void* context) {
            auto* a = static_cast<Appearing*>(context);
            if (!a->done && a->s->Exists(a->first)) {
                a->done = true;
                a->s->Write(a->place, "the player's");
            }
            return 0;
        },
        &appearing);
    const int32_t status = Run(1);
    platform::SetChangeHookForTests(nullptr, nullptr);
    ASSERT_TRUE(appearing.done);
    EXPECT_EQ(status, kCopyFailed);
    EXPECT_EQ(s.Text(place), "the player's");
    const std::string trouble =
        "  Trouble copying " + s.Win("JF15\\iraq\\objects\\" + name) + " to " + s.Win(place) + ": ";
    const Lines lines = dialog.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, trouble.size(), trouble) == 0;
    })) << trouble;
    // The record does not name it as the conversion's.
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\record.txt").find("objects\\" + name), std::string::npos);
}

// What is meant on purpose is no failure: a plug-in the new theatre has
// already, ".", ".." and a sub-folder, an object file JF15 lacks, a source
// that is not there.
TEST_F(Step4, WhatIsLeftOnPurposeDoesNotFailIt) {
    platform::RemoveFile(s.Win("JF15\\iraq\\objects\\ruin.pcx").c_str());
    ASSERT_EQ(Run(1), 0);
    EXPECT_EQ(dialog.Lines(), (Lines{"Step 4: Copy Unchanged Files", "Step 4 complete"}));
}

// JF18's objects folder or the theatre's backup folder a link to a folder of
// the player's elsewhere: nothing is written there, or anywhere.
TEST_F(Step4, RefusesToCopyThroughAFolderThatIsALink) {
    for (const std::string folder : {"F18\\ncape\\objects", "F18\\iraq\\backup"}) {
        SCOPED_TRACE(folder);
        Scratch fresh;
        testsupport::SetConverterPaths(fresh, "F18\\");
        for (const char* dir :
             {"JF15\\iraq\\objects", "F18\\ncape", "F18\\iraq\\plugin", "elsewhere"})
            fresh.MakeDirs(dir);
        for (const char* name : ObjectFileNames)
            fresh.Write(std::string("JF15\\iraq\\objects\\") + name, name);
        for (const auto& row : kFixed) fresh.Write(row[0], row[0]);
        fresh.Write("elsewhere\\kbuild1b.3dg", "the player's own");
        if (folder != "F18\\ncape\\objects") fresh.MakeDirs("F18\\ncape\\objects");
        testsupport::HostLinks links(fresh);
        links.Make(folder, "elsewhere");
        testsupport::RecordingDialog recorded;
        EXPECT_EQ(CopyUnchangedFiles(MakeStepContext(recorded, kStep), NewWorldPath, "iraq",
                                     kCopyPluginsAndObjects),
                  kCopyFolderIsLink);
        EXPECT_EQ(recorded.Lines(),
                  (Lines{"Step 4: Copy Unchanged Files",
                         "  " + fresh.Win(folder + "\\") +
                             " is a link; the converter writes only into JF18's own folders"}));
        EXPECT_EQ(fresh.Text("elsewhere\\kbuild1b.3dg"), "the player's own");
        EXPECT_FALSE(fresh.Exists("elsewhere\\roof.pcx"));
        EXPECT_FALSE(fresh.Exists("elsewhere\\record.txt"));
        EXPECT_FALSE(fresh.Exists("F18\\iraq\\iraq.til"));
    }
}

#ifndef _WIN32
// A full disk fails the step that copies, not the next step that reads.
TEST_F(Step4, FailsOnAFullDisk) {
    s.Write("F18\\ncape\\landpal.pcx", std::string(20000, 'p'));
    int32_t status;
    {
        testsupport::WriteLimit full(4096);
        status = Run(0);
    }
    EXPECT_EQ(status, kCopyFailed);
    EXPECT_EQ(dialog.Lines(),
              (Lines{"Step 4: Copy Unchanged Files",
                     "  Trouble copying " + s.Win("F18\\ncape\\landpal.pcx") + " to " +
                         s.Win("F18\\iraq\\landpal.pcx") + ": File too large"}));
    EXPECT_FALSE(s.Exists("F18\\iraq\\landpal.pcx"));
}

// A read-only objects folder (a standard user's): nothing is added, and the
// record names nothing as created.
// As root the step runs in a child that drops to uid 65534, a standard user
// who owns the prefix but not JF18's objects folder (its installer's).
TEST_F(Step4, AReadOnlyObjectsFolderFailsItAndTheRecordNamesNothingAdded) {
    int32_t status = 0;
    if (::geteuid() == 0) {
        constexpr uid_t kPlayer = 65534;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(s.PrefixDir()))
            ::lchown(entry.path().c_str(), kPlayer, kPlayer);
        ::chown(s.PrefixDir().c_str(), kPlayer, kPlayer);
        ::chown(s.Local("F18\\ncape\\objects").c_str(), 0, 0);
        ::chmod(s.Local("F18\\ncape\\objects").c_str(), 0755);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kPlayer) != 0 || ::setuid(kPlayer) != 0)
                ::_exit(100);
            ::_exit(Run(1) == kCopyFailed ? 0 : 1);
        }
        int waited = 0;
        ASSERT_EQ(::waitpid(child, &waited, 0), child);
        ASSERT_TRUE(WIFEXITED(waited));
        status = WEXITSTATUS(waited) == 0 ? kCopyFailed : 0;
    } else {
        s.SetReadOnly("F18\\ncape\\objects", true);
        status = Run(1);
        s.SetReadOnly("F18\\ncape\\objects", false);
    }
    EXPECT_EQ(status, kCopyFailed);
    EXPECT_FALSE(s.Exists("F18\\ncape\\objects\\roof.pcx"));
    EXPECT_EQ(s.Text("F18\\iraq\\backup\\record.txt").find("created "), std::string::npos);
}
#endif

}  // namespace
