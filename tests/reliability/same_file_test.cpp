// A step whose output is one of its inputs (the same path, or a link to the
// same file) fails before it opens the output for writing: its own code, a
// line naming both files, and the input as it was.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/CatalogueWriter.h"
#include "converter/files/FilesSteps.h"
#include "converter/framework/Driver.h"
#include "converter/install/RegistryInfo.h"
#include "converter/objects/ObjectSteps.h"
#include "converter/terrain/TerrainSteps.h"
#include "tests/support/converter_paths.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"
#include "tests/terrain/terrain_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::Scratch;

// Runs converter steps 4, 5, 7, 8 and 9 in scratch JF15 and JF18 folders where output and input
// have become one file. Each Case brings a prepare function, which makes that file and returns its
// path, and a run function, which calls the step; the shared test body reads the input around the
// call and checks the returned code and the recorded lines. Paths live in global buffers, so this
// fixture resets the converter's state at both ends of its life, and prepare must redirect a
// buffer before run passes it on.
struct Installation {
    Scratch s;
    testsupport::RecordingDialog dialog;

    Installation() {
        ResetConverterState();
        s.MakeDirs("JF15\\iraq\\objects");
        s.MakeDirs("JF18\\ncape\\plugin");
        s.MakeDirs("JF18\\ncape\\objects");
        s.MakeDirs("JF18\\iraq\\plugin");
        testsupport::SetConverterPaths(s, "JF18\\");
    }
    ~Installation() { ResetConverterState(); }
    static void Set(char* buffer, const std::string& text) {
        // The buffer must have room for 200 bytes; longer text is cut to 199 characters and still
        // terminated.
        std::snprintf(buffer, 200, "%s", text.c_str());
    }
    void Link(const std::string& existing, const std::string& second) {
        // A hard link gives one file two unlike paths, so comparing path text cannot find the
        // clash. A failed assertion leaves only this function; the calling prepare carries on.
        ASSERT_TRUE(terraintest::HardLink(s.Local(existing), s.Local(second))) << second;
    }
};

struct Case {
    const char* label;
    int step;
    // Makes the input and makes the output the same file; returns the input.
    std::function<std::string(Installation&)> prepare;
    // Reads the global paths when called, not when the Case is built, so it sees what prepare set.
    std::function<int32_t(Installation&)> run;
    int32_t code;
    // Counted from zero, and the detail must be the last line: 1 means exactly two lines, 3 means
    // four.
    int detailAt;  // the detail line's place in the step's lines
};

// GoogleTest finds this by overload and prints the label for a failing parameter instead of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class OutputIsInput : public ::testing::TestWithParam<Case> {};

TEST_P(OutputIsInput, FailsBeforeTheOutputIsOpenedAndLeavesTheInput) {
    const Case& c = GetParam();
    Installation in;
    const std::string input = c.prepare(in);
    const Bytes before = in.s.Read(input);
    // With nothing read here, the comparison after the step could pass without proving that the
    // input survived.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(c.run(in), c.code);
    EXPECT_EQ(in.s.Read(input), before);
    const std::vector<std::string> lines = in.dialog.Lines();
    // Fatal on a mismatch, because the checks below index into the lines.
    ASSERT_EQ(static_cast<int>(lines.size()), c.detailAt + 1);
    EXPECT_NE(lines[c.detailAt].find(" is the same file as "), std::string::npos)
        << lines[c.detailAt];
    // rfind from position 0 can match only at the start, so the line must begin with two spaces.
    EXPECT_EQ(lines[c.detailAt].rfind("  ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OutputIsInput,
    ::testing::Values(
        // JF15's theatre folder is the new one: the ".til" would go onto itself.
        Case{"step4TheatreFolderIsJf15s", 4,
             [](Installation& in) {
                 Installation::Set(NewWorldPath, in.s.Win("JF15\\iraq\\"));
                 in.s.Write("JF15\\iraq\\iraq.til", Bytes(5600, 3));
                 return std::string("JF15\\iraq\\iraq.til");
             },
             [](Installation& in) {
                 return CopyUnchangedFiles(MakeStepContext(in.dialog, 4), NewWorldPath, "iraq",
                                           kCopyPluginsAndObjects);
             },
             kCopyOntoItsSource, 1},
        // JF15's objects folder is JF18's (a link): every object file onto itself.
        Case{"step4ObjectsFolderIsJf18s", 4,
             [](Installation& in) {
                 // JF15's world path now names JF18's ncape folder, so a.3do is read from the very
                 // folder that step 4 copies objects into.
                 Installation::Set(RegistryInfo.F15WorldPath, in.s.Win("JF18\\ncape\\"));
                 in.s.Write("JF18\\ncape\\objects\\a.3do", "object");
                 return std::string("JF18\\ncape\\objects\\a.3do");
             },
             [](Installation& in) {
                 return CopyUnchangedFiles(MakeStepContext(in.dialog, 4), NewWorldPath, "iraq",
                                           kCopyPluginsAndObjects);
             },
             kCopyOntoItsSource, 1},
        Case{"step5PaletteIsJf18s", 5,
             [](Installation& in) {
                 in.s.Write("JF18\\ncape\\landpal.pcx", Bytes(13000, 5));
                 in.Link("JF18\\ncape\\landpal.pcx", "JF18\\iraq\\landpal.pcx");
                 return std::string("JF18\\ncape\\landpal.pcx");
             },
             [](Installation& in) {
                 return EditLandPal(MakeStepContext(in.dialog, 5), NewWorldPath, "iraq");
             },
             kLandPalIsJf18s, 1},
        Case{"step7RasterIsTheSmp", 7,
             [](Installation& in) {
                 in.s.Write("JF18\\iraq\\iraq.smp", Bytes(1000, 7));
                 in.Link("JF18\\iraq\\iraq.smp", "JF18\\iraq\\iraq.c1u");
                 return std::string("JF18\\iraq\\iraq.smp");
             },
             [](Installation& in) {
                 return BuildCxuFiles(MakeStepContext(in.dialog, 7), NewWorldPath, "iraq");
             },
             kCxuIsTheSmp, 1},
        // The case a player met: JF15's WorldPath is the folder the converter makes.
        Case{"step8TheatreFolderIsJf15s", 8,
             [](Installation& in) {
                 Installation::Set(NewWorldPath, in.s.Win("JF15\\iraq\\"));
                 // 90 bytes in three parts, 4 + 82 + 4: the first byte holds 82, the size of the
                 // middle part, and the rest stay zero.
                 Bytes ins(4 + 82 + 4, 0);
                 ins[0] = 82;
                 in.s.Write("JF15\\iraq\\iraq.ins", ins);
                 return std::string("JF15\\iraq\\iraq.ins");
             },
             [](Installation& in) {
                 return BuildInsFile(MakeStepContext(in.dialog, 8), NewWorldPath, "iraq", 430,
                                     1634);
             },
             kInsIsItsSource, 3},
        Case{"step9RduIsTheRdz", 9,
             [](Installation& in) {
                 Bytes rdz;
                 // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a lambda
                 // that returns a string.
                 EXPECT_TRUE(catalogue::EncodeCatalogue({Bytes(100, 1), Bytes(50, 2)}, &rdz));
                 in.s.Write("JF15\\iraq\\iraq.rdz", rdz);
                 in.Link("JF15\\iraq\\iraq.rdz", "JF18\\iraq\\iraq.rdu");
                 return std::string("JF15\\iraq\\iraq.rdz");
             },
             [](Installation& in) {
                 return BuildRduFile(MakeStepContext(in.dialog, 9), NewWorldPath, "iraq", 430,
                                     1634);
             },
             kRduIsTheRdz, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// A new theatre folder named like JF15's but for case is still JF15's.
TEST(OutputIsInput, APathThatDiffersOnlyInCaseIsTheSameFile) {
    Installation in;
    std::string upper = in.s.Win("JF15\\IRAQ\\");
    Installation::Set(NewWorldPath, upper);
    Bytes ins(4, 0);
    in.s.Write("JF15\\iraq\\iraq.ins", ins);
    // The name is passed in capitals too, so both the folder and the file name differ from
    // iraq\iraq.ins in case.
    EXPECT_EQ(BuildInsFile(MakeStepContext(in.dialog, 8), NewWorldPath, "IRAQ", 430, 1634),
              kInsIsItsSource);
}

}  // namespace
