/*
 * Runs RunDriver over twelve small test steps and checks how it reports failure and success: the
 * log lines, the message box, their order, the buttons, and that the run lock is free whenever a
 * box opens. g_failAt chooses the step that fails, so each driver run here sets it first. HeldLock
 * takes the lock before the run and tries it again from the dialog's message callback. The
 * remaining tests check the converter's own step table against the same names, and the length at
 * which StepLog cuts a line.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/framework/Driver.h"
#include "installation/run_lock.h"
#include "platform/run_lock.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"

namespace {

using Lines = std::vector<std::string>;

// Test steps: each logs and fills its bar; the one numbered g_failAt fails.
int g_failAt = 0;

// The context carries no step number, so the step works it out from its bar. This needs bar ids
// that follow one another: BarId(7) - BarId(1) + 1 = 7.
int32_t TestStep(const StepContext& c) {
    const int n = c.barId - BarId(1) + 1;
    c.SetRange(40);
    c.SetPos(0);
    STEP_LOG(c, "Step %d: test", n);
    // A failing step has logged one line and left its bar at 0, which the failure test counts on.
    // Step 7 returns -701, so the code tells which step it came from.
    if (n == g_failAt) return -(n * 100 + 1);
    c.SetPos(40);
    STEP_LOG(c, "Step %d complete", n);
    return 0;
}

// In step order, with step n at index n - 1. The names build the test steps and are also compared
// with kConverterSteps, so a renamed or moved step must be changed here too.
const char* const kNames[] = {"GetRegistryInfo",    "CreateIraqDirs",      "CreateNewSmpFile",
                              "CopyUnchangedFiles", "EditLandPal",         "ReadTilColors",
                              "BuildCxuFiles",      "BuildInsFile",        "BuildRduFile",
                              "BuildFenceFile",     "BuildWorldLabelFile", "SetRegistryInfo"};

std::vector<DriverStep> TwelveSteps() {
    std::vector<DriverStep> steps;
    for (int n = 1; n <= 12; ++n) steps.push_back({n, kNames[n - 1], TestStep});
    return steps;
}

// The run's lock held as the Install handler holds it, and whether another
// run could take it at the moment each message box opens.
struct HeldLock {
    // The callback keeps a pointer to this object, so it must stay alive as long as the dialog can
    // open a message. The tests declare the dialog first and this after it.
    HeldLock(testsupport::RecordingDialog& dialog) {
        s.MakeDirs("F18");
        EXPECT_EQ(lock.Acquire(install.c_str(), installation::kRunLockName, 0),
                  platform::RunLock::Result::Locked);
        dialog.onMessage = [this](const char*) {
            platform::RunLock other;
            // One entry is added per box. The second lock gets Locked only if the driver has
            // already let go of the first.
            freeAtBox.push_back(other.Acquire(install.c_str(), installation::kRunLockName, 0) ==
                                platform::RunLock::Result::Locked);
        };
    }
    testsupport::Scratch s;
    // Built from s, so it must stay declared after it: members are initialised in the order of
    // declaration.
    const std::string install = s.Win("F18\\");
    platform::RunLock lock;
    std::vector<bool> freeAtBox;
};

class DriverFailure : public ::testing::TestWithParam<int> {};

TEST_P(DriverFailure, StopsAtTheFailingStepWithOneMessageAndOneLastLine) {
    const int k = GetParam();
    g_failAt = k;
    testsupport::RecordingDialog dialog;
    HeldLock held(dialog);
    const std::vector<DriverStep> steps = TwelveSteps();
    EXPECT_EQ(RunDriver(dialog, steps.data(), steps.size(), &held.lock), -(k * 100 + 1));
    // The error box waits for the player: no other run is kept out meanwhile.
    EXPECT_EQ(held.freeAtBox, std::vector<bool>{true});

    EXPECT_EQ(dialog.Messages(), (Lines{std::string("Error in ") + kNames[k - 1]}));
    EXPECT_EQ(dialog.MessageKinds(),
              std::vector<platform::MessageKind>{platform::MessageKind::Error});
    const Lines lines = dialog.Lines();
    EXPECT_EQ(lines.back(),
              std::string("Error in ") + kNames[k - 1] + "  " + std::to_string(-(k * 100 + 1)));
    // Two greeting lines, two for each finished step, one from the failing step and the error
    // line. For k = 3 that is 2 + 4 + 1 + 1 = 8.
    EXPECT_EQ(lines.size(), 2u + 2u * (k - 1) + 1u + 1u);
    // The message box comes before the error line.
    EXPECT_EQ(dialog.events.back().kind, testsupport::RecordingDialog::Kind::Line);
    EXPECT_EQ(dialog.events[dialog.events.size() - 2].kind,
              testsupport::RecordingDialog::Kind::Message);
    EXPECT_EQ(dialog.Bar(BarId(k)).pos, 0);
    // Steps after the failing one must not run at all, so their bars have had no event.
    for (int n = k + 1; n <= 12; ++n) EXPECT_FALSE(dialog.Bar(BarId(n)).touched) << n;
    EXPECT_TRUE(dialog.Enabled(IDOK));
    EXPECT_FALSE(dialog.Enabled(IDCANCEL));
    EXPECT_FALSE(dialog.Enabled(IDC_INSTALL));
}

// Range leaves out its end, so k runs from 1 to 12.
INSTANTIATE_TEST_SUITE_P(EveryStep, DriverFailure, ::testing::Range(1, 13));

TEST(Driver, SuccessEndsWithTheLastStepsLineThenTheClosingMessage) {
    g_failAt = 0;
    testsupport::RecordingDialog dialog;
    HeldLock held(dialog);
    const std::vector<DriverStep> steps = TwelveSteps();
    EXPECT_EQ(RunDriver(dialog, steps.data(), steps.size(), &held.lock), 0);
    // The closing message asks for the swapper, which must find the
    // installation free while the box is open.
    EXPECT_EQ(held.freeAtBox, std::vector<bool>{true});
    const Lines lines = dialog.Lines();
    // Two greeting lines and 12 steps of two lines each.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "Hello, from Zorvane");
    EXPECT_EQ(lines[1], "Converting JF15 Iraq theatre to JF18");
    EXPECT_EQ(lines.back(), "Step 12 complete");
    EXPECT_EQ(dialog.Messages(), (Lines{"Please run the Quintrel to complete the update"}));
    EXPECT_EQ(dialog.MessageKinds(),
              std::vector<platform::MessageKind>{platform::MessageKind::Information});
    // The reverse of a failure, where the box comes before the last line.
    EXPECT_EQ(dialog.events.back().kind, testsupport::RecordingDialog::Kind::Message);
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(dialog.Bar(BarId(n)).pos, 40);
    // The buttons change once, before the first line.
    EXPECT_EQ(dialog.events[0].kind, testsupport::RecordingDialog::Kind::Enable);
    EXPECT_EQ(dialog.events[0].id, IDOK);
}

TEST(Driver, TheConverterTableRunsTheStepsInOrderOnTheirOwnBars) {
    int previous = 0;
    // The numbers only have to rise here. Each one picks the expected name, so it must stay within
    // 1 to 12.
    for (std::size_t i = 0; i < kConverterStepCount; ++i) {
        EXPECT_GT(kConverterSteps[i].number, previous);
        previous = kConverterSteps[i].number;
        EXPECT_STREQ(kConverterSteps[i].name, kNames[previous - 1]);
    }
    EXPECT_EQ(kConverterSteps[0].number, 1);
    EXPECT_EQ(kConverterSteps[kConverterStepCount - 1].number, 12);
}

TEST(StepLog, CutsLongLinesAt199Characters) {
    testsupport::RecordingDialog dialog;
    const std::string longText(500, 'z');
    // The two leading spaces count towards the limit: 2 + 197 = 199.
    StepLog(&dialog, IDC_LOG, "  %s", longText.c_str());
    ASSERT_EQ(dialog.Lines().size(), 1u);
    EXPECT_EQ(dialog.Lines()[0], "  " + std::string(197, 'z'));
}

}  // namespace
