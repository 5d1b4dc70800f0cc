/*
 * Runs step 5, EditLandPal, on a landpal.pcx in a scratch folder and checks what it changes: a
 * block of 768 bytes in the file, the global LandPalette565 table and the dialog's lines and bar.
 * SetUp resets the shared globals and points NewWorldPath at the scratch folder, so a test writes
 * its source bytes, calls Run and compares. The failure tests check which bytes and table entries
 * must stay as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/files/FilesSteps.h"
#include "converter/files/LandPalette.h"
#include "converter/install/RegistryInfo.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"
#if defined(_WIN32)
#include <windows.h>
#else
#include "tests/terrain/terrain_files.h"
#endif

using testsupport::Scratch;

namespace {

constexpr int kStep = 5;
constexpr int kBar = BarId(kStep);
const char* const kPal = "iraq\\landpal.pcx";

struct Step5 : ::testing::Test {
    void SetUp() override {
        // These globals outlive a test, so they are reset first. NewWorldPath is filled only after
        // its reset, and with a trailing backslash.
        ResetNewWorldPath();
        ResetLandPalette565();
        s.MakeDirs("iraq");
        std::snprintf(NewWorldPath, platform::kPathSize, "%s", s.Win("iraq\\").c_str());
    }
    int32_t Run(const char* theatre = "iraq") {
        return EditLandPal(MakeStepContext(dialog, kStep), NewWorldPath, theatre);
    }
    // The bytes can be computed again for a later comparison. As 13 is odd, 256 bytes in a row
    // take 256 different values, so moved or zeroed data shows up.
    std::vector<uint8_t> Pattern(size_t n) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
        return bytes;
    }
    Scratch s;
    testsupport::RecordingDialog dialog;
};

// The colour is rgb cut to 5, 6 and 5 bits: entry 1 is 0x34, 0x0B, 0x0B, which gives 6 << 11 | 2
// << 5 | 1 = 0x3041.
struct Sample {
    int index;
    uint32_t rgb;
    int color;  // -1: not named
};
const Sample kSamples[] = {
    {0, 0x000002, 0x0000},   {1, 0x340B0B, 0x3041},   {7, 0xFBFBFB, 0xFFDF},
    {127, 0x414124, -1},     {128, 0xDAC37C, -1},     {200, 0xAC9090, -1},
    {248, 0xFF0000, 0xF800}, {249, 0x00FF00, 0x07E0}, {251, 0x0000FF, 0x001F},
    {255, 0xFFFFFF, 0xFFFF},
};

TEST_F(Step5, WritesThePaletteBlockAt11543AndOnlyThere) {
    const std::vector<uint8_t> before = Pattern(13000);
    s.Write(kPal, before);
    ASSERT_EQ(Run(), 0);
    const std::vector<uint8_t> after = s.Read(kPal);
    ASSERT_EQ(after.size(), before.size());
    // 256 entries of 3 bytes from 11543 on end at 12310; bytes outside that range must keep the
    // pattern.
    for (size_t i = 0; i < after.size(); ++i)
        if (i < 11543 || i > 12310) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    for (const Sample& x : kSamples) {
        const size_t at = 11543 + 3 * x.index;
        EXPECT_EQ((after[at] << 16) | (after[at + 1] << 8) | after[at + 2], static_cast<int>(x.rgb))
            << "entry " << x.index;
        if (x.color >= 0) {
            EXPECT_EQ(LandPalette565[x.index], x.color) << "entry " << x.index;
        }
    }
    // Covers the entries the samples leave out or mark -1: the table must agree with the bytes now
    // in the file.
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = &after[11543 + 3 * i];
        ASSERT_EQ(LandPalette565[i], (e[0] >> 3) << 11 | (e[1] >> 2) << 5 | (e[2] >> 3))
            << "entry " << i;
    }

    // A second run, under any theatre name, changes nothing more.
    ASSERT_EQ(Run("ncape"), 0);
    EXPECT_EQ(s.Read(kPal), after);

    EXPECT_EQ(dialog.Lines(),
              (std::vector<std::string>{"Step 5: Creating landpal.pcx", "Step 5 complete",
                                        "Step 5: Creating landpal.pcx", "Step 5 complete"}));
    std::vector<int> positions;
    // Both runs share one dialog, so 0, 20, 40 appears twice.
    for (const auto& e : dialog.BarEvents(kBar))
        if (e.kind == testsupport::RecordingDialog::Kind::Pos) positions.push_back(e.a);
    EXPECT_EQ(positions, (std::vector<int>{0, 20, 40, 0, 20, 40}));
    EXPECT_EQ(dialog.Bar(kBar).high, 40);
}

TEST_F(Step5, AShortFileGrowsWithZerosUpToTheBlock) {
    const std::vector<uint8_t> before = Pattern(100);
    s.Write(kPal, before);
    ASSERT_EQ(Run(), 0);
    const std::vector<uint8_t> after = s.Read(kPal);
    // 12311 is the offset just past the block, so the file ends with the last palette byte.
    ASSERT_EQ(after.size(), 12311u);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 100), before);
    for (size_t i = 100; i < 11543; ++i) ASSERT_EQ(after[i], 0) << "byte " << i;
    EXPECT_EQ(after[11543 + 2], 0x02);
    EXPECT_EQ(after[12310], 0xFF);
}

// Missing, or read-only: the file cannot be opened for the edit.
TEST_F(Step5, AFileThatCannotBeOpenedFailsAndChangesNothing) {
    // The missing file comes first, as the second pass creates it.
    for (bool present : {false, true}) {
        dialog.events.clear();
        if (present) {
            s.Write(kPal, Pattern(12311));
            s.SetReadOnly(kPal, true);
        }
        // A marker value: a failed open must leave it in the table, and entry 255 must still be
        // zero after SetUp's reset.
        LandPalette565[3] = 1234;
        EXPECT_EQ(Run(), kLandPalCannotOpen);
        EXPECT_EQ(LandPalette565[3], 1234);
        EXPECT_EQ(LandPalette565[255], 0);
        if (present) {
            EXPECT_EQ(s.Read(kPal), Pattern(12311));
        }
        // With the system's reason, whatever stops the open.
        const std::vector<std::string> lines = dialog.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Step 5: Creating landpal.pcx");
        EXPECT_EQ(lines[1].rfind("  Cannot open for writing: " + s.Win(kPal) + ": ", 0), 0u)
            << lines[1];
        // The reason's wording depends on the system, so only its presence is checked.
        EXPECT_NE(lines[1], "  Cannot open for writing: " + s.Win(kPal) + ": ");
        EXPECT_EQ(dialog.Bar(kBar).pos, 0);
    }
}

#if !defined(_WIN32)
TEST_F(Step5, AFullDiskFailsTheStep) {
    s.Write(kPal, Pattern(100));
    int32_t status;
    {
        // Filling the gap up to 11543 already passes 5000 bytes, so the block cannot be written.
        // The scope ends the limit before the checks.
        testsupport::WriteLimit full(5000);
        status = Run();
    }
    EXPECT_EQ(status, kLandPalWriteFailed);
    EXPECT_EQ(dialog.Lines(),
              (std::vector<std::string>{"Step 5: Creating landpal.pcx",
                                        "  Write failed: " + s.Win(kPal) + ": File too large"}));
}
#endif

#if defined(_WIN32)
// Held open by another program without sharing (the game, an editor): the
// step fails with its code and says why.
TEST_F(Step5, AFileHeldOpenByAnotherProgramIsNamedInUse) {
    s.Write(kPal, Pattern(12311));
    // A share mode of 0 makes other opens fail until the handle is closed, so it is closed before
    // the file is read back.
    const HANDLE held = CreateFileA(s.Win(kPal).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Run(), kLandPalCannotOpen);
    CloseHandle(held);
    EXPECT_EQ(dialog.Lines(),
              (std::vector<std::string>{"Step 5: Creating landpal.pcx",
                                        "  Cannot open for writing: " + s.Win(kPal) +
                                            ": the file is in use by another program"}));
    EXPECT_EQ(s.Read(kPal), Pattern(12311));
}
#endif

}  // namespace
