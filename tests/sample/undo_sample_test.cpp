// The undo on the sample installation, through the Linux programs: two
// conversions, a refusal while the theatre is active, then JF18 given back
// byte for byte; and undos killed at chosen system calls, each completed by a
// second one without losing any of JF18's own files on the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installation/backup_record.h"
#include "installation/converted_theatre.h"
#include "platform/posix/prefix.h"
#include "tests/sample/tree.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/theatre-sample/Sample.h"

namespace fs = std::filesystem;
using sampletest::Differences;
using sampletest::ReadTree;
using sampletest::Tree;
using testsupport::ReadText;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

const std::string kJF18 = "drive_c/Games/JF18/";
// JF18's own models under three of the 49 names JF15's objects arrive with
// (the sample has "ruin.pcx" already), and the three data files a player puts
// into the converted theatre.
const char* const kOwnObjects[] = {"kbuild1b.3dg", "roof.pcx", "cargob.3dg"};
const char* const kDataFiles[] = {"fence.dat", "ncapelab.dat", "sdefmape.bmp"};

testsupport::Outcome RunOn(const std::string& program, const std::string& prefix,
                           const std::string& arg) {
    return RunProgram(program, {"--prefix", prefix, arg});
}

// Whether the converted theatre in `prefix` passes for a finished conversion.
bool Complete(const std::string& prefix, std::string* why) {
    std::string error;
    if (!platform::posix::UsePrefix(prefix, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return installation::ConversionComplete("C:\\Games\\JF18\\", why);
}

bool StraceWorks() { return std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// One sample, converted twice with the player's data files placed, swapped
// back to ncape: the state every undo here starts from. Made once.
struct Converted {
    TempDir dir;
    std::string prefix;
    std::string pristine;  // the same before the first conversion
    Tree before;           // JF18 before the first conversion
    Tree converted;
    std::string refusedOut, refusedErr;
    std::string status;  // quintrel --status once converted
    int refusedStatus = -1;
};

// A copy of the prefix `from` at `to`: JF18's folder copied (the swapper
// patches wrapper.dll in place), everything else linked.
void CopyPrefix(const std::string& from, const std::string& to) {
    const std::string command = "cp -al " + from + " " + to + " && rm -rf " + to + "/" + kJF18 +
                                " && cp -a " + from + "/" + kJF18 + " " + to + "/drive_c/Games/";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Owned by a static, so that the sample's folder (330 MB) goes with the process.
const Converted& Sample() {
    static const std::unique_ptr<Converted> made = [] {
        auto c = std::make_unique<Converted>();
        c->prefix = c->dir / "prefix";
        sample::SampleOptions options;
        options.prefix = c->prefix;
        options.dataDir = c->dir / "iraq-data";
        std::string error;
        if (!sample::WriteSample(options, nullptr, &error)) ADD_FAILURE() << error;
        const std::string jf18 = c->prefix + "/" + kJF18;
        for (const char* name : kOwnObjects) {
            FILE* f = std::fopen((jf18 + "ncape/objects/" + name).c_str(), "wb");
            std::fprintf(f, "JF18's own %s", name);
            std::fclose(f);
        }
        c->before = ReadTree(jf18);
        c->pristine = c->dir / "pristine";
        CopyPrefix(c->prefix, c->pristine);
        for (int run = 0; run < 2; ++run) {
            const auto convert = RunOn("zrv-iraq", c->prefix, "-q");
            EXPECT_EQ(convert.status, 0) << convert.err;
        }
        for (const char* name : kDataFiles)
            fs::copy_file(c->dir / ("iraq-data/" + std::string(name)), jf18 + "iraq/" + name);
        EXPECT_EQ(RunOn("quintrel", c->prefix, "iraq").status, 0);
        const Tree active = ReadTree(jf18);
        const auto refused = RunOn("zrv-iraq", c->prefix, "--uninstall");
        c->refusedStatus = refused.status;
        c->refusedOut = refused.out;
        c->refusedErr = refused.err;
        EXPECT_EQ(Differences(active, ReadTree(jf18)), "") << "the refused undo changed JF18";
        EXPECT_EQ(RunOn("quintrel", c->prefix, "ncape").status, 0);
        c->converted = ReadTree(jf18);
        c->status = RunOn("quintrel", c->prefix, "--status").out;
        return c;
    }();
    return *made;
}

// JF18 as it was, with the player's data files still in the theatre folder.
Tree Expected(const Converted& c) {
    Tree expected = c.before;
    expected["iraq"] = "/";
    for (const char* name : kDataFiles)
        expected[std::string("iraq/") + name] = c.converted.at(std::string("iraq/") + name);
    return expected;
}

// A copy of the converted prefix that shares the files' bytes: the undo never
// writes into a file, it only links, renames and unlinks.
std::string CopyOf(const Converted& c, const TempDir& into) {
    const std::string copy = into / "prefix";
    const std::string command = "cp -al " + c.prefix + " " + copy;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return copy;
}

// Each of JF18's own files under the 49 names is either in its place or kept
// in the backup with its bytes.
void ExpectNothingOfJF18Lost(const Converted& c, const std::string& prefix) {
    const Tree now = ReadTree(prefix + "/" + kJF18);
    for (const std::string name : {"kbuild1b.3dg", "roof.pcx", "cargob.3dg", "ruin.pcx"}) {
        const std::string digest = c.before.at("ncape/objects/" + name);
        const auto placed = now.find("ncape/objects/" + name);
        const auto kept = now.find("iraq/backup/" + name);
        EXPECT_TRUE((placed != now.end() && placed->second == digest) ||
                    (kept != now.end() && kept->second == digest))
            << name;
    }
}

}  // namespace

TEST(SampleUndo, RefusedWhileActiveThenGivesJF18BackByteForByte) {
    const Converted& c = Sample();
    EXPECT_EQ(c.refusedStatus, 1);
    EXPECT_EQ(c.refusedErr,
              "The converted theatre \"iraq\" is JF18's active theatre: run 'quintrel ncape' "
              "first. Nothing was changed.\n");
    // The second conversion kept the originals, not the first one's copies.
    for (const char* name : kOwnObjects)
        EXPECT_EQ(c.converted.at(std::string("iraq/backup/") + name),
                  c.before.at(std::string("ncape/objects/") + name));

    std::string why;
    EXPECT_TRUE(Complete(c.prefix, &why)) << why;
    EXPECT_NE(c.status.find("  backup       C:\\Games\\JF18\\iraq\\backup\\: 4 of JF18's own files "
                            "kept, 45 files the conversion added"),
              std::string::npos)
        << c.status;

    TempDir work;
    const std::string prefix = CopyOf(c, work);
    const auto undo = RunOn("zrv-iraq", prefix, "--uninstall");
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Differences(Expected(c), ReadTree(prefix + "/" + kJF18)), "");
    for (const char* name : kDataFiles)
        // Each path with its host path beside it.
        EXPECT_NE(undo.out.find("  Left\n    C:\\Games\\JF18\\iraq\\" + std::string(name) + " (" +
                                prefix + "/drive_c/Games/JF18/iraq/" + name + ")\n"),
                  std::string::npos)
            << undo.out;
    EXPECT_EQ(undo.err,
              "JF18 is back as it was before the conversion. 3 files that the converter did not "
              "write were left where the player put them; the log names them.\n");
    EXPECT_NE(RunOn("quintrel", prefix, "--status").out.find("  backup       none: "),
              std::string::npos);
    const auto again = RunOn("zrv-iraq", prefix, "--uninstall");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Differences(Expected(c), ReadTree(prefix + "/" + kJF18)), "");
}

// A kill at the K-th call of a kind that changes the folder: what the undo
// restores (renames), removes (unlinks) and tidies (folders). One test over
// the table, so that the sample is made once.
struct KillPoint {
    const char* calls;
    int when;
};

// zrv-iraq with `args`, killed at the point's call; its exit status.
int KilledRun(const KillPoint& point, const std::vector<std::string>& args) {
    testsupport::RunOptions options;
    options.wrapper = testsupport::KilledAtCall(point.calls, point.when);
    return RunProgram("zrv-iraq", args, options).status;
}

// The undo works relative to the folders it holds: it renames (renameat) 6
// times (the record saying an undo is on its way, the three originals back,
// the record moved beside the run lock, then the record there again) and
// unlinks (unlinkat) 73 times: the 45 created objects, 18 theatre files
// (the 46th to 63rd), the kept copies and the record in the backup (the
// 68th), the backup, plug-in and mission folders (the 69th to 71st; the
// theatre's stays, holding the player's data files), the record beside the
// lock and last the lock file. (A file put in place by a rename leaves no
// temporary name to remove.)
const KillPoint kKillPoints[] = {
    {"renameat", 1},  {"renameat", 4},  {"unlinkat", 1},  {"unlinkat", 25}, {"unlinkat", 55},
    {"unlinkat", 63}, {"unlinkat", 68}, {"unlinkat", 73}, {"unlinkat", 69}, {"unlinkat", 71}};

TEST(SampleUndo, KilledAtChosenCallsThenCompletedByASecondUndo) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    const Converted& c = Sample();
    for (const KillPoint& point : kKillPoints) {
        SCOPED_TRACE(std::string(point.calls) + " " + std::to_string(point.when));
        TempDir work;
        const std::string prefix = CopyOf(c, work);
        EXPECT_NE(KilledRun(point, {"--prefix", prefix, "--uninstall"}), 0)
            << "the undo ran to its end first";
        ExpectNothingOfJF18Lost(c, prefix);
        // Once the undo has begun, the theatre is no finished conversion.
        if (std::string(point.calls) != "renameat" || point.when > 1) {
            std::string why;
            EXPECT_FALSE(Complete(prefix, &why));
            // (Killed at its last call, the lock file's removal, the record
            // is gone: no conversion of ours is there.)
            EXPECT_TRUE(why == "an undo did not finish" || why == "not converted") << why;
        }

        const auto undo = RunOn("zrv-iraq", prefix, "--uninstall");
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(Differences(Expected(c), ReadTree(prefix + "/" + kJF18)), "");
    }
}

// The same kills with the player's own model in the place of one the
// conversion added: the undos leave it where the player put it.
TEST(SampleUndo, KilledWithAPlayersFileInPlaceOfAnAddedOne) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    const Converted& c = Sample();
    const std::string mosque = std::string(kJF18) + "ncape/objects/mosque2b.3dg";
    for (const KillPoint& point : kKillPoints) {
        // One file fewer to remove: the 72nd unlinkat is the last.
        if (std::string(point.calls) == "unlinkat" && point.when == 73) continue;
        SCOPED_TRACE(std::string(point.calls) + " " + std::to_string(point.when));
        TempDir work;
        const std::string prefix = CopyOf(c, work);
        fs::remove(prefix + "/" + mosque);  // its bytes are shared with the sample's
        {
            std::FILE* f = std::fopen((prefix + "/" + mosque).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("the player's own mosque", f);
            std::fclose(f);
        }
        EXPECT_NE(KilledRun(point, {"--prefix", prefix, "--uninstall"}), 0)
            << "the undo ran to its end first";
        ExpectNothingOfJF18Lost(c, prefix);

        // While the record is there, the undo names the file it leaves.
        const bool recorded = fs::exists(prefix + "/" + kJF18 + "iraq/backup/record.txt") ||
                              fs::exists(prefix + "/" + kJF18 + "Zorvane.record.txt");
        const auto undo = RunOn("zrv-iraq", prefix, "--uninstall");
        EXPECT_EQ(undo.status, 0) << undo.err;
        if (recorded) {
            EXPECT_NE(undo.out.find("  Left (changed since the conversion):\n"
                                    "    C:\\Games\\JF18\\ncape\\objects\\mosque2b.3dg ("),
                      std::string::npos)
                << undo.out;
        }
        EXPECT_EQ(ReadText(prefix + "/" + mosque), "the player's own mosque");
        Tree now = ReadTree(prefix + "/" + kJF18);
        now.erase("ncape/objects/mosque2b.3dg");
        // The record stays beside the lock, naming the file left as the
        // player's, so that no later run takes it for the converter's.
        if (recorded) {
            EXPECT_NE(ReadText(prefix + "/" + kJF18 + "Zorvane.record.txt").find("\r\nleft 23 "),
                      std::string::npos);
            now.erase("Zorvane.record.txt");
        }
        EXPECT_EQ(Differences(Expected(c), now), "");
    }
}

// A conversion killed on its way, before or while Step 4 keeps JF18's files
// (the terrain's writes in Step 3, the record's renames, the kept files'
// links, the copies over JF18's files): the undo gives JF18 back exactly.
TEST(SampleUndo, AConversionKilledOnItsWayIsUndone) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    const Converted& c = Sample();
    // The first conversion renames once for the record Step 2 begins, 7 times
    // for Step 4's fixed copies, once more for the record in the backup
    // folder, and then for the copy over JF18's own ruin.pcx; it links once
    // for the kept file, once for each of the four plug-ins and then for each
    // object copy into a place that was empty (links 6 on).
    const KillPoint points[] = {{"pwrite64", 10}, {"renameat", 1}, {"renameat", 9},
                                {"linkat", 1},    {"linkat", 4},   {"renameat", 10},
                                {"linkat", 6},    {"linkat", 35}};
    for (const KillPoint& point : points) {
        SCOPED_TRACE(std::string(point.calls) + " " + std::to_string(point.when));
        TempDir work;
        const std::string prefix = work / "prefix";
        CopyPrefix(c.pristine, prefix);
        EXPECT_NE(KilledRun(point, {"-q", "--prefix", prefix}), 0)
            << "the conversion ran to its end first";
        ExpectNothingOfJF18Lost(c, prefix);

        const auto undo = RunOn("zrv-iraq", prefix, "--uninstall");
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(Differences(c.before, ReadTree(prefix + "/" + kJF18)), "");
    }
}

namespace {

// The number of the first change of kind `kind` a run of zrv-iraq with
// `args` makes, pinned to one core so that the count is the same each time.
long FirstChange(const std::vector<std::string>& args, const std::string& kind,
                 const TempDir& work) {
    const std::string trace = work / "trace";
    testsupport::RunOptions options;
    options.env = {"ZRV_CHANGE_TRACE=" + trace};
    options.wrapper = {"taskset", "-c", "0"};
    EXPECT_EQ(RunProgram("zrv-iraq", args, options).status, 0);
    std::FILE* in = std::fopen(trace.c_str(), "r");
    long n = 0;
    char what[32];
    bool found = false;
    while (in != nullptr && std::fscanf(in, "%ld %31s", &n, what) == 2)
        if (kind == what) {
            found = true;
            break;
        }
    if (in != nullptr) std::fclose(in);
    return found ? n : 0;
}

}  // namespace

// A re-conversion over the player's own version of a file JF18 had, killed
// as JF18's own moves to its second place in the backup: the next
// conversion finishes the move, and an undo, then or at once, puts the
// player's version back and keeps JF18's own as <name>.jf18.
TEST(SampleUndo, AKilledKeepOfThePlayersVersionIsFinishedEitherWay) {
    const Converted& c = Sample();
    const std::string roof = "ncape/objects/roof.pcx";
    for (const bool rerun : {true, false}) {
        SCOPED_TRACE(rerun ? "converted again" : "undone at once");
        TempDir work;
        const std::string prefix = work / "prefix";
        CopyPrefix(c.prefix, prefix);
        {
            std::FILE* f = std::fopen((prefix + "/" + kJF18 + roof).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("the player's own roof", f);
            std::fclose(f);
        }
        {
            TempDir probe;
            const std::string tried = probe / "prefix";
            CopyPrefix(prefix, tried);
            const long link = FirstChange({"--prefix", tried, "-q"}, "link", probe);
            ASSERT_GT(link, 0);
            testsupport::RunOptions kill;
            kill.env = {"ZRV_CHANGE_FAULT=" + std::to_string(link) + ":kill"};
            kill.wrapper = {"taskset", "-c", "0"};
            EXPECT_EQ(RunProgram("zrv-iraq", {"--prefix", prefix, "-q"}, kill).status, 128 + 9);
        }
        ExpectNothingOfJF18Lost(c, prefix);
        if (rerun) {
            const auto again = RunOn("zrv-iraq", prefix, "-q");
            EXPECT_EQ(again.status, 0) << again.out;
        }
        const auto undo = RunOn("zrv-iraq", prefix, "--uninstall");
        EXPECT_EQ(undo.status, 0) << undo.out;
        EXPECT_EQ(ReadText(prefix + "/" + kJF18 + roof), "the player's own roof");
        EXPECT_EQ(ReadText(prefix + "/" + kJF18 + "iraq/backup/roof.pcx.jf18"),
                  "JF18's own roof.pcx");
        Tree now = ReadTree(prefix + "/" + kJF18);
        Tree expected = Expected(c);
        expected.erase(roof);
        for (const char* gone :
             {roof.c_str(), "iraq/backup", "iraq/backup/roof.pcx.jf18", "iraq/backup/record.txt"})
            now.erase(gone);
        EXPECT_EQ(Differences(expected, now), "");
    }
}
