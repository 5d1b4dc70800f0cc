// The whole converter over a whole installation: a full disk in each writing
// step, each missing input, read-only destinations and folders, and runs
// over an installation that an earlier run, whole or failed, has written.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "converter/files/FilesSteps.h"
#include "converter/install/InstallSteps.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/terrain/TerrainSteps.h"
#include "installation/game_keys.h"
#include "tests/reliability/installation.h"

using testsupport::Scratch;

namespace reliability {
namespace {

constexpr int64_t kSmpBytes = 66355300;
constexpr int64_t kC4uBytes = 1198152;
constexpr int64_t kC2uBytes = 4274888;
constexpr int64_t kC1uBytes = 17099552;
constexpr int64_t kRduBytes = 17099552;

const char* const kStepNames[] = {"",
                                  "GetRegistryInfo",
                                  "CreateIraqDirs",
                                  "CreateNewSmpFile",
                                  "CopyUnchangedFiles",
                                  "EditLandPal",
                                  "ReadTilColors",
                                  "BuildCxuFiles",
                                  "BuildInsFile",
                                  "BuildRduFile"};

std::string Iraq(const std::string& name) { return std::string(kIraq) + name; }

// What a clean run leaves in a fresh installation, found once per process.
const Snapshot& CleanRun() {
    static Snapshot clean;
    if (clean.empty()) {
        Scratch s;
        WriteInstallation(s);
        const RunResult run = RunConverter();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.messages, Lines{"Please run the Quintrel to complete the update"});
        clean = TakeSnapshot(s);
    }
    return clean;
}

Snapshot Below(const Snapshot& snapshot, const std::string& folder) {
    Snapshot part;
    for (const auto& [path, what] : snapshot)
        if (path.compare(0, folder.size(), folder) == 0) part[path] = what;
    return part;
}

bool HasLineStarting(const Lines& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.compare(0, start.size(), start) == 0;
    });
}

// The driver stopped at `step` with `code`: its message, its line last, the
// step's own closing line missing, and no later step begun.
void ExpectStoppedAt(const RunResult& run, int step, int32_t code) {
    EXPECT_EQ(run.status, code);
    const std::string error = std::string("Error in ") + kStepNames[step];
    EXPECT_EQ(run.messages, Lines{error});
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), error + "  " + std::to_string(code));
    EXPECT_FALSE(HasLineStarting(run.lines, "Step " + std::to_string(step) + " complete"));
    for (int later = step + 1; later <= 12; ++later)
        EXPECT_FALSE(HasLineStarting(run.lines, "Step " + std::to_string(later))) << later;
}

TEST(Rerun, ASecondRunOverTheSameInstallationGivesTheSameFiles) {
    const Snapshot& clean = CleanRun();  // before this test's prefix is made
    Scratch s;
    WriteInstallation(s);
    const RunResult first = RunConverter();
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(Differences(clean, TakeSnapshot(s)), "");
    const RunResult second = RunConverter();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(Differences(clean, TakeSnapshot(s)), "");
}

// A full disk in each step that writes, at the first byte, inside, and at the
// very last byte of an output (which only the final flush sends).
struct FullDiskCase {
    const char* label;
    int step;
    rlim_t limit;
    int32_t code;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.label; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, FailsItsStepAndARunWithRoomAgainGivesTheCleanFiles) {
    const FullDiskCase& c = GetParam();
    const Snapshot& clean = CleanRun();
    Scratch s;
    WriteInstallation(s);
    const Snapshot before = TakeSnapshot(s);
    ExpectStoppedAt(RunConverter(WithFullDisk(c.step, c.limit)), c.step, c.code);
    const Snapshot failed = TakeSnapshot(s);
    EXPECT_EQ(Differences(Below(before, "JF15\\"), Below(failed, "JF15\\")), "");

    const RunResult again = RunConverter();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(Differences(clean, TakeSnapshot(s)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FullDisk,
    ::testing::Values(FullDiskCase{"smpNothing", 3, 0, kSmpWriteFailed},
                      FullDiskCase{"smpHeaderOnly", 3, 100, kSmpWriteFailed},
                      FullDiskCase{"smpAllButItsLastByte", 3, kSmpBytes - 1, kSmpWriteFailed},
                      FullDiskCase{"landpalNothingOfTheBlock", 5, 11543, kLandPalWriteFailed},
                      FullDiskCase{"landpalAllButItsLastByte", 5, 12310, kLandPalWriteFailed},
                      FullDiskCase{"cxuNothing", 7, 0, kCxuWriteFailed},
                      FullDiskCase{"c4uAndH4uAllButTheirLastByte", 7, kC4uBytes - 1,
                                   kCxuWriteFailed},
                      FullDiskCase{"c2uAllButItsLastByte", 7, kC2uBytes - 1, kCxuWriteFailed},
                      FullDiskCase{"c1uAllButItsLastByte", 7, kC1uBytes - 1, kCxuWriteFailed},
                      FullDiskCase{"insInsideTheRecords", 8, 1000, kInsWriteFailed},
                      FullDiskCase{"rduAllButItsLastByte", 9, kRduBytes - 1, kRduWriteFailed}),
    [](const auto& info) { return std::string(info.param.label); });

// Each input taken away in turn. A step that needs it stops the run with its
// code and leaves what its earlier work left; one that copies it skips it.
struct MissingCase {
    const char* label;
    std::string input;  // a file or folder below the scratch root; "" for a registry key
    const char* key;    // the registry key taken away instead
    int step;           // 0: the run succeeds
    int32_t code;
    // Sizes afterwards: -1 for missing, kNotCompared for a folder left out of
    // the comparison with a clean run.
    std::vector<std::pair<std::string, int64_t>> left;
};
constexpr int64_t kNotCompared = -2;

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.label; }

class MissingInput : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingInput, GivesItsStepsCodeOrIsSkipped) {
    const MissingCase& c = GetParam();
    const Snapshot& clean = CleanRun();
    Scratch s;
    WriteInstallation(s);
    if (c.key != nullptr) s.DeleteKey(c.key);
    if (!c.input.empty()) std::filesystem::remove_all(s.Local(c.input));
    const RunResult run = RunConverter();
    if (c.step == 0) {
        EXPECT_EQ(run.status, 0);
        // Everything else as a clean run leaves it.
        Snapshot expected = clean;
        Snapshot after = TakeSnapshot(s);
        auto erase = [](Snapshot& snapshot, const std::string& prefix) {
            for (auto it = snapshot.begin(); it != snapshot.end();)
                it = it->first.compare(0, prefix.size(), prefix) == 0 ? snapshot.erase(it)
                                                                      : std::next(it);
        };
        erase(expected, c.input);
        for (const auto& [path, size] : c.left) {
            erase(expected, path);
            if (size != -1) erase(after, path);
        }
        EXPECT_EQ(Differences(expected, after), "");
    } else {
        ExpectStoppedAt(run, c.step, c.code);
    }
    for (const auto& [path, size] : c.left) {
        if (size != kNotCompared) {
            EXPECT_EQ(s.Size(path), size) << path;
        }
    }
}

const std::string kTheatreFolder = "JF18\\iraq";
// What the backup records follows the inputs that were there.
const std::string kBackupFolder = "JF18\\iraq\\backup\\";
INSTANTIATE_TEST_SUITE_P(
    Inputs, MissingInput,
    ::testing::Values(
        MissingCase{
            "noJF18Key", "", installation::kF18Key, 1, kF18KeyCannotOpen, {{kTheatreFolder, -1}}},
        MissingCase{
            "noJF15Key", "", installation::kF15Key, 1, kF15NotFound, {{kTheatreFolder, -1}}},
        MissingCase{"noTrn",
                    "JF15\\iraq\\iraq.trn",
                    nullptr,
                    3,
                    kTrnCannotOpen,
                    {{Iraq("iraq.smp"), 0}, {Iraq("iraq.til"), -1}}},
        MissingCase{
            "noLandpal",
            "JF18\\ncape\\landpal.pcx",
            nullptr,
            5,
            kLandPalCannotOpen,
            {{Iraq("landpal.pcx"), -1}, {Iraq("iraq.til"), 5600}, {Iraq("iraq.smp"), kSmpBytes}}},
        MissingCase{"noTil",
                    "JF15\\iraq\\iraq.til",
                    nullptr,
                    6,
                    kTilCannotOpen,
                    {{Iraq("iraq.til"), -1}, {Iraq("landpal.pcx"), 12311}, {Iraq("iraq.c4u"), -1}}},
        MissingCase{"noIns",
                    "JF15\\iraq\\iraq.ins",
                    nullptr,
                    8,
                    kInsSourceCannotOpen,
                    {{Iraq("iraq.ins"), 0}, {Iraq("iraq.c1u"), kC1uBytes}, {Iraq("iraq.rdu"), -1}}},
        MissingCase{
            "noRdz", "JF15\\iraq\\iraq.rdz", nullptr, 9, kRdzCannotOpen, {{Iraq("iraq.rdu"), -1}}},
        MissingCase{"noFirepal",
                    "JF18\\ncape\\firepal.pcx",
                    nullptr,
                    0,
                    0,
                    {{Iraq("firepal.pcx"), -1}, {kBackupFolder, kNotCompared}}},
        MissingCase{"noFam",
                    "JF18\\ncape\\ncape.fam",
                    nullptr,
                    0,
                    0,
                    {{Iraq("iraq.fam"), -1}, {kBackupFolder, kNotCompared}}},
        MissingCase{"noPluginFolder",
                    "JF18\\ncape\\plugin",
                    nullptr,
                    0,
                    0,
                    {{Iraq("plugin\\a.dll"), -1},
                     {Iraq("plugin\\b.txt"), -1},
                     {Iraq("plugin\\noext"), -1},
                     {kBackupFolder, kNotCompared}}},
        MissingCase{"noObjectFile",
                    "JF15\\iraq\\objects\\roof.pcx",
                    nullptr,
                    0,
                    0,
                    {{"JF18\\ncape\\objects\\roof.pcx", -1}, {kBackupFolder, kNotCompared}}},
        MissingCase{"noJF15ObjectsFolder",
                    "JF15\\iraq\\objects",
                    nullptr,
                    0,
                    0,
                    {{"JF18\\ncape\\objects\\", kNotCompared},
                     {"JF18\\ncape\\objects\\roof.pcx", -1},
                     {"JF18\\ncape\\objects\\kbuild1b.3dg", 70},
                     {kBackupFolder, kNotCompared}}},
        // Where the object files go is JF18's own: without it they cannot
        // be added, and the step says so.
        MissingCase{"noJF18ObjectsFolder",
                    "JF18\\ncape\\objects",
                    nullptr,
                    4,
                    kCopyFailed,
                    {{"JF18\\ncape\\objects\\roof.pcx", -1},
                     {Iraq("iraq.rdu"), -1},
                     {kBackupFolder, kNotCompared}}}),
    [](const auto& info) { return std::string(info.param.label); });

// A destination that an earlier run or the player left read-only stops the
// step that writes it, and stays as it was.
struct ReadOnlyCase {
    const char* label;
    const char* name;  // in the new theatre folder
    int step;
    int32_t code;
    std::vector<std::pair<std::string, int64_t>> left;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.label; }

class ReadOnlyDestination : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyDestination, StopsItsStepAndIsLeftAsItWas) {
    const ReadOnlyCase& c = GetParam();
    Scratch s;
    WriteInstallation(s);
    s.MakeDirs(kIraq);
    s.Write(Iraq(c.name), "the player's own");
    s.SetReadOnly(Iraq(c.name), true);
    const RunResult run = RunConverter();
    ExpectStoppedAt(run, c.step, c.code);
    // The code comes with its reason (Step 4's copies give theirs their way).
    if (c.step != 4) {
        ASSERT_GE(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[run.lines.size() - 2],
                  "  Cannot open for writing: " + s.Win(Iraq(c.name)) + ": Permission denied");
    }
    EXPECT_EQ(s.Read(Iraq(c.name)), testsupport::Bytes("the player's own"));
    for (const auto& [path, size] : c.left) EXPECT_EQ(s.Size(Iraq(path)), size) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ReadOnlyDestination,
    ::testing::Values(
        ReadOnlyCase{"smp", "iraq.smp", 3, kSmpCannotCreate, {}},
        ReadOnlyCase{"landpal", "landpal.pcx", 4, kCopyFailed, {{"iraq.til", 5600}}},
        ReadOnlyCase{"c4u", "iraq.c4u", 7, kC4uCannotCreate, {{"iraq.c2u", -1}}},
        ReadOnlyCase{"c2u", "iraq.c2u", 7, kC2uCannotCreate, {{"iraq.c4u", 0}, {"iraq.c1u", -1}}},
        ReadOnlyCase{"c1u", "iraq.c1u", 7, kC1uCannotCreate, {{"iraq.c4u", 0}, {"iraq.c2u", 0}}},
        ReadOnlyCase{"h4u",
                     "iraq.h4u",
                     7,
                     kH4uCannotCreate,
                     {{"iraq.c4u", 0}, {"iraq.c2u", 0}, {"iraq.c1u", 0}}},
        ReadOnlyCase{"ins", "iraq.ins", 8, kInsCannotCreate, {{"iraq.rdu", -1}}},
        ReadOnlyCase{"rdu", "iraq.rdu", 9, kRduCannotCreate, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// The snapshot with the backup's record only said to be there: what it
// names depends on what was there before the run.
Snapshot WithoutRecordBytes(Snapshot snapshot) {
    const auto record = snapshot.find(Iraq("backup\\record.txt"));
    if (record != snapshot.end()) record->second = "there";
    return snapshot;
}

// A read-only copy that Step 6 only reads is kept and read: the run goes on.
TEST(ReadOnlyDestination, AReadOnlyTilIsKeptAndRead) {
    const Snapshot& clean = CleanRun();
    Scratch s;
    WriteInstallation(s);
    s.MakeDirs(kIraq);
    s.Write(Iraq("iraq.til"), s.Read(std::string(kF15Theatre) + "iraq.til"));
    s.SetReadOnly(Iraq("iraq.til"), true);
    EXPECT_EQ(RunConverter().status, 0);
    Snapshot expected = clean;
    expected[Iraq("iraq.til")] += ", read-only";
    // The player's file is kept before the conversion's takes its place.
    expected[Iraq("backup\\iraq\\")] = "folder";
    expected[Iraq("backup\\iraq\\iraq.til")] = expected[Iraq("iraq.til")];
    // The record names no theatre folder as the conversion's: the player made it.
    EXPECT_EQ(Differences(WithoutRecordBytes(expected), WithoutRecordBytes(TakeSnapshot(s))), "");
}

// Game files copied from a CD keep their read-only attribute: JF18's own
// read-only object file cannot be replaced, and Step 4 says so (a copy
// takes the attribute along, so the new theatre's "landpal.pcx" could not
// be edited either). The run stops, and nothing of either game has changed.
TEST(ReadOnlySources, ReadOnlyGameFilesStopTheRunAndNoGameFileChanges) {
    Scratch s;
    WriteInstallation(s);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s.Local("")))
        if (entry.is_regular_file()) {
            std::string relative = entry.path().string().substr(s.Local("").size());
            std::replace(relative.begin(), relative.end(), '/', '\\');
            s.SetReadOnly(relative, true);
        }
    const Snapshot before = TakeSnapshot(s);
    ExpectStoppedAt(RunConverter(), 4, kCopyFailed);
    const Snapshot after = TakeSnapshot(s);
    EXPECT_EQ(Differences(Below(before, "JF15\\"), Below(after, "JF15\\")), "");
    EXPECT_EQ(
        Differences(Below(before, "JF18\\ncape\\landpal"), Below(after, "JF18\\ncape\\landpal")),
        "");
    // JF18's own object file is read-only too, so Step 4 left it alone.
    EXPECT_EQ(after.at("JF18\\ncape\\objects\\kbuild1b.3dg"),
              before.at("JF18\\ncape\\objects\\kbuild1b.3dg"));
}

// On Windows a folder's read-only attribute does not guard the files in it;
// the prefix layer treats folders the same way.
TEST(ReadOnlyFolders, TheRunGoesOnAsInWritableOnes) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may write into a folder without write bits";
    const Snapshot& clean = CleanRun();
    Scratch s;
    WriteInstallation(s);
    s.MakeDirs(std::string(kIraq) + "plugin");
    for (const char* folder :
         {"JF15\\iraq", "JF15\\iraq\\objects", "JF18", "JF18\\ncape", "JF18\\ncape\\objects",
          "JF18\\ncape\\plugin", "JF18\\iraq", "JF18\\iraq\\plugin"})
        s.SetReadOnly(folder, true);
    EXPECT_EQ(RunConverter().status, 0);
    Snapshot after = TakeSnapshot(s);
    Snapshot expected = clean;
    for (auto& [path, what] : after)
        if (what == "folder, read-only") what = "folder";
    // The record names no theatre folder as the conversion's: the player made them.
    EXPECT_EQ(Differences(WithoutRecordBytes(expected), WithoutRecordBytes(after)), "");
}

}  // namespace
}  // namespace reliability
