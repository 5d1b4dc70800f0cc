// theatre-preview draws nothing from a file of the wrong size: it names the
// file and the size its format gives, leaves that picture out, draws the
// others and exits 1.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installation/game_keys.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"
#include "tests/support/temp_dir.h"

using testsupport::RunProgram;
using testsupport::Scratch;
using testsupport::TempDir;

namespace {

using installation::kF15Key;
using installation::kF18Key;

// The tests that run through this list check that each picture is drawn or left out, so a new
// picture has to be added here as well. A name in a case's `missing` that is not spelled as it is
// here would never be looked at.
const std::vector<std::string> kAllPictures = {
    "iraq-c4u.png", "iraq-c2u.png",   "iraq-c1u.png",     "iraq-mark.png",
    "iraq-h4u.png", "iraq-roads.png", "iraq-objects.png", "jf15-iraq-grid.png"};

// A converted theatre and JF15's grid, every file of its proper size (sparse).
void MakeTheatre(Scratch& s) {
    s.MakeDirs("F18\\ncape");
    s.MakeDirs("F18\\iraq");
    s.MakeDirs("F15\\iraq");
    // JF18's path names the ncape folder and not iraq, yet the messages expected below speak of
    // F18\iraq\, so the program has to find the new theatre beside the one in the registry. JF15's
    // path names its iraq folder directly.
    s.SetValue(kF18Key, "WorldPath", s.Win("F18\\ncape\\"));
    s.SetValue(kF15Key, "WorldPath", s.Win("F15\\iraq\\"));
    // The raster sizes are whole blocks of 86 x 86 two-byte values, 14,792 bytes each: 9 x 9
    // blocks make 1,198,152 bytes, 17 x 17 make 4,274,888 and 34 x 34 make 17,099,552.
    s.Resize("F18\\iraq\\iraq.c4u", 1198152);
    s.Resize("F18\\iraq\\iraq.h4u", 1198152);
    s.Resize("F18\\iraq\\iraq.c2u", 4274888);
    s.Resize("F18\\iraq\\iraq.c1u", 17099552);
    s.Resize("F18\\iraq\\iraq.rdu", 17099552);
    // Four zero bytes are a record length of 0, which ends the list, so this is a valid file with
    // no objects.
    s.Write("F18\\iraq\\iraq.ins", std::vector<uint8_t>(4, 0));
    s.Resize("F15\\iraq\\iraq.til", 5600);
    // 5400 cells a side are 1800 rows of 1800 tiles; a tile of 3 x 3 cells of 8 bytes takes 72
    // bytes, a row of tiles 129,600, and the side itself the first 4 bytes.
    s.Resize("F15\\iraq\\iraq.trn", 4 + 1800 * 129600);
    // The side is stored low byte first: 0x1518 is 5400. It is patched in after the file has its
    // size, and the case that cuts the file to 104 bytes counts on it still being there.
    s.Patch("F15\\iraq\\iraq.trn", 0, {0x18, 0x15, 0, 0});  // 5400 cells a side
}

// One way to spoil a good theatre, with the text the error output must contain and the pictures
// that must then be absent; all others must still be drawn.
struct WrongFile {
    const char* file;
    int64_t size;  // -1: keep the size, write `content`
    std::vector<uint8_t> content;
    const char* message;
    std::vector<std::string> missing;
};

}  // namespace

TEST(Preview, DrawsEveryPictureOfATheatreWhoseFilesHaveTheirSizes) {
    Scratch s;
    MakeTheatre(s);
    TempDir out;
    const auto run = RunProgram("theatre-preview",
                                {"--prefix", s.PrefixDir(), "--size", "64", "--out", out.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& name : kAllPictures)
        EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
}

TEST(Preview, RefusesFilesOfTheWrongSize) {
    // The `missing` lists show which pictures share a source: iraq.c1u feeds three, the roads need
    // both iraq.c1u and iraq.rdu, and the grid needs both of JF15's files.
    const WrongFile cases[] = {
        {"F18\\iraq\\iraq.c4u",
         1198150,
         {},
         "iraq.c4u: 1,198,150 bytes, but a c4u file is 1,198,152 bytes",
         {"iraq-c4u.png"}},
        {"F18\\iraq\\iraq.h4u",
         1198153,
         {},
         "iraq.h4u: 1,198,153 bytes, but a h4u file is 1,198,152 bytes",
         {"iraq-h4u.png"}},
        {"F18\\iraq\\iraq.c2u",
         0,
         {},
         "iraq.c2u: 0 bytes, but a c2u file is 4,274,888 bytes",
         {"iraq-c2u.png", "iraq-objects.png"}},
        {"F18\\iraq\\iraq.c1u",
         1198152,
         {},
         "iraq.c1u: 1,198,152 bytes, but a c1u file is 17,099,552 bytes",
         {"iraq-c1u.png", "iraq-mark.png", "iraq-roads.png"}},
        {"F18\\iraq\\iraq.rdu",
         17099550,
         {},
         "iraq.rdu: 17,099,550 bytes, but a rdu file is 17,099,552 bytes",
         {"iraq-roads.png"}},
        {"F15\\iraq\\iraq.trn",
         104,
         {},
         "iraq.trn: 104 bytes with a side of 5400 cells",
         {"jf15-iraq-grid.png"}},
        {"F15\\iraq\\iraq.til",
         4000,
         {},
         "iraq.til: 4,000 bytes, too short",
         {"jf15-iraq-grid.png"}},
        {"F18\\iraq\\iraq.ins",
         -1,
         {100, 0, 0, 0},
         "a record of 100 bytes at byte 0 is not an object record",
         {"iraq-objects.png"}},
    };
    // Each case spoils a theatre of its own, so no damage carries over to the next.
    for (const WrongFile& c : cases) {
        SCOPED_TRACE(c.file);
        Scratch s;
        MakeTheatre(s);
        // Size 0 is a real case, the emptied iraq.c2u, which is why -1 marks the cases that write
        // content.
        if (c.size >= 0)
            s.Resize(c.file, c.size);
        else
            s.Write(c.file, c.content);
        TempDir out;
        const auto run = RunProgram(
            "theatre-preview", {"--prefix", s.PrefixDir(), "--size", "64", "--out", out.Path()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        for (const std::string& name : kAllPictures) {
            const bool left_out =
                std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end();
            // Compares in both directions: a picture drawn from a spoiled file fails, and so does
            // a good one that was dropped.
            EXPECT_EQ(std::filesystem::exists(out / name), !left_out) << name;
        }
    }
}

// MakeTheatre is not called, so no WorldPath is set here; this ends with status 2, unlike the 1
// for a theatre with bad or missing files.
TEST(Preview, NeedsAPrefixWithJf18) {
    Scratch s;
    TempDir out;
    const auto run =
        RunProgram("theatre-preview", {"--prefix", s.PrefixDir(), "--out", out.Path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no JF18 installation"), std::string::npos) << run.err;
}

// Before the conversion: one line saying so and what to run, not a refusal
// for each picture of a theatre that is not there; no picture is drawn.
TEST(Preview, APrefixWithoutTheConvertedTheatreSaysToRunTheConverter) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "an empty iraq folder" : "no iraq folder");
        Scratch s;
        MakeTheatre(s);
        // Only the iraq folder goes; the registry values and ncape stay, so JF18 is still found
        // and the run gets as far as looking for the theatre.
        std::filesystem::remove_all(s.Local("F18\\iraq"));
        if (folder) s.MakeDirs("F18\\iraq");
        TempDir out;
        const auto run =
            RunProgram("theatre-preview", {"--prefix", s.PrefixDir(), "--out", out.Path()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "theatre-preview: there is no converted theatre \"iraq\" in " +
                               s.PrefixDir() + " (" + s.Win("F18\\iraq\\") +
                               " holds none of its files): run zrv-iraq first\n");
        EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
    }
}

// A theatre with one file missing names it, and why it cannot be opened.
TEST(Preview, AMissingFileIsNamedWithTheReason) {
    Scratch s;
    MakeTheatre(s);
    std::filesystem::remove(s.Local("F18\\iraq\\iraq.rdu"));
    TempDir out;
    const auto run = RunProgram("theatre-preview",
                                {"--prefix", s.PrefixDir(), "--size", "64", "--out", out.Path()});
    EXPECT_EQ(run.status, 1);
    // Matches up to the colon and space only, leaving the wording of the reason open.
    EXPECT_NE(run.err.find(s.Win("F18\\iraq\\iraq.rdu") + ": cannot be opened: "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(out / "iraq-roads.png"));
}
