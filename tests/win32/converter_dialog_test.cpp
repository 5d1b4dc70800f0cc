// The real ConverterDialog under Wine: Install, Help and the system menu are
// pressed through window messages; every modal box that opens is read and
// closed by hooks on this thread.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/framework/Driver.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/RegistryInfo.h"
#include "converter/shell/AboutText.h"
#include "converter/shell/win32/ConverterDialog.h"
#include "converter/shell/win32/WindowDialog.h"
#include "installation/backup_record.h"
#include "installation/fingerprint.h"
#include "platform/files.h"
#include "tests/support/box_icon.h"
#include "tests/support/converted_theatre.h"
#include "tests/support/scratch.h"

namespace {

std::vector<std::string> ListLines(HWND list) {
    std::vector<std::string> lines;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::string line(SendMessageA(list, LB_GETTEXTLEN, i, 0), '\0');
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&line[0]));
        lines.push_back(line);
    }
    return lines;
}

std::string WindowText(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// What the hook saw of one modal box before it closed it.
struct ModalBox {
    std::string caption;
    std::string message;             // a message box's text
    std::string icon;                // a message box's icon (testsupport::BoxIcon)
    std::vector<std::string> lines;  // an About box's list
    std::string label;               // an About box's "Zorvane..." label
    int logCountWhenShown;           // lines in the main log at that moment
    RECT rect;                       // where it opened
};

HWND g_main = nullptr;
std::vector<ModalBox> g_boxes;

BOOL CALLBACK FindLabel(HWND child, LPARAM found) {
    const std::string text = WindowText(child);
    if (text.rfind("Zorvane", 0) == 0) *reinterpret_cast<std::string*>(found) = text;
    return TRUE;
}

// A box owned by the dialog gets a message of ours when it is created; by the
// time its modal loop fetches it, WM_INITDIALOG has filled the box. The box is
// read, and the message becomes the OK button's command.
constexpr UINT kReadAndClose = WM_APP + 0x51;

bool IsDialogWindow(HWND window) {
    char cls[32] = "";
    return GetClassNameA(window, cls, sizeof cls) > 0 && std::string(cls) == "#32770";
}

LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_main != nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        const auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
        if (create->lpcs->hwndParent == g_main && IsDialogWindow(window))
            PostMessageA(window, kReadAndClose, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK ReadAndClose(int code, WPARAM wParam, LPARAM lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == kReadAndClose) {
        HWND window = msg->hwnd;
        ModalBox box;
        box.caption = WindowText(window);
        GetWindowRect(window, &box.rect);
        if (HWND text = GetDlgItem(window, 0xFFFF)) {
            box.message = WindowText(text);
            box.icon = testsupport::BoxIcon(window);
        }
        if (HWND list = GetDlgItem(window, IDC_LOG)) box.lines = ListLines(list);
        EnumChildWindows(window, FindLabel, reinterpret_cast<LPARAM>(&box.label));
        box.logCountWhenShown =
            static_cast<int>(SendDlgItemMessageA(g_main, IDC_LOG, LB_GETCOUNT, 0, 0));
        g_boxes.push_back(box);
        msg->message = WM_COMMAND;
        msg->wParam = IDOK;
        msg->lParam = 0;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ConverterDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConverterState();
        scratch_.DeleteKey(kF18Key);
        scratch_.DeleteKey(kF15Key);
        converter_win32::InitControls();
        g_boxes.clear();
        hooks_[0] = SetWindowsHookExA(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
        hooks_[1] = SetWindowsHookExA(WH_GETMESSAGE, ReadAndClose, nullptr, GetCurrentThreadId());
        ASSERT_NE(hooks_[0], nullptr);
        ASSERT_NE(hooks_[1], nullptr);
        window_ = dialog_.Create(nullptr);
        ASSERT_NE(window_, nullptr);
        g_main = window_;
    }
    void TearDown() override {
        if (window_ != nullptr) DestroyWindow(window_);
        for (HHOOK hook : hooks_)
            if (hook != nullptr) UnhookWindowsHookEx(hook);
        g_main = nullptr;
    }

    void Click(int id) { SendMessageA(GetDlgItem(window_, id), BM_CLICK, 0, 0); }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(window_, id)) != FALSE; }
    int BarPos(int id) {
        return static_cast<int>(SendDlgItemMessageA(window_, id, PBM_GETPOS, 0, 0));
    }
    std::vector<std::string> Log() { return ListLines(GetDlgItem(window_, IDC_LOG)); }

    testsupport::Scratch scratch_;
    converter_win32::ConverterDialog dialog_{GetModuleHandleA(nullptr)};
    HWND window_ = nullptr;
    HHOOK hooks_[2] = {nullptr, nullptr};
};

// With both games found, Steps 1 and 2 log their lines and fill their bars.
// What the later steps make of this bare installation depends on them; the
// dialog must show exactly one closing box and end the log to match it.
TEST_F(ConverterDialogTest, InstallRunsThePipelineOnce) {
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(IDCANCEL));
    EXPECT_TRUE(Enabled(IDC_INSTALL));
    scratch_.MakeDirs("F18\\ncape");
    scratch_.SetValue(kF18Key, "WorldPath", scratch_.Win("F18\\ncape\\"));
    scratch_.SetValue(kF15Key, "WorldPath", scratch_.Win("F15\\iraq\\"));

    Click(IDC_INSTALL);

    const std::string f18 = scratch_.Win("F18\\");
    const std::vector<std::string> opening = {
        "Hello, from Zorvane",
        "Converting JF15 Iraq theatre to JF18",
        "Step 1: Get registry info",
        "  F18Path " + f18,
        "  F18WorldPath " + f18 + "ncape\\",
        "  F18Name ncape",
        "  F15WorldPath " + scratch_.Win("F15\\iraq\\"),
        "  F15Name iraq",
        "Step 1 complete",
        "Step 2: Creating Iraq Directory in JF18 directory",
        "Step 2 complete",
    };
    const std::vector<std::string> log = Log();
    ASSERT_GT(log.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + opening.size()), opening);
    EXPECT_EQ(BarPos(BarId(1)), 40);
    EXPECT_EQ(BarPos(BarId(2)), 30);
    for (const char* dir : {"F18\\iraqMission", "F18\\iraq", "F18\\iraq\\plugin"})
        EXPECT_TRUE(scratch_.Exists(dir)) << dir;

    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, converter_win32::kMessageCaption);
    const std::string& message = g_boxes[0].message;
    if (message == "Please run the Quintrel to complete the update") {
        EXPECT_EQ(g_boxes[0].icon, "information");
        EXPECT_EQ(log.back(), "Step 12 complete");
        EXPECT_EQ(g_boxes[0].logCountWhenShown, static_cast<int>(log.size()));
        for (int bar = BarId(1); bar <= BarId(12); ++bar) EXPECT_GT(BarPos(bar), 0) << bar;
    } else {
        // "Error in <step>", then its log line "Error in <step>  <status>" last.
        ASSERT_EQ(message.rfind("Error in ", 0), 0u) << message;
        EXPECT_EQ(g_boxes[0].icon, "error");
        EXPECT_EQ(log.back().rfind(message + "  -", 0), 0u) << log.back();
        EXPECT_EQ(g_boxes[0].logCountWhenShown, static_cast<int>(log.size()) - 1);
        EXPECT_EQ(BarPos(BarId(12)), 0);
    }
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(IDCANCEL));
    EXPECT_FALSE(Enabled(IDC_INSTALL));
}

struct FailureCase {
    const char* name;
    bool f18Key;
    std::size_t f18Length;  // of WorldPath; 0: no value
    bool f15Key;
    int status;
    std::vector<std::string> stepLines;
    int bar1;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ConverterDialogFailureTest : public ConverterDialogTest,
                                   public ::testing::WithParamInterface<FailureCase> {};

// Step 1 fails: one message box, shown before the one error line, which ends
// the log; no later bar moves.
TEST_P(ConverterDialogFailureTest, StopsAtStepOne) {
    const FailureCase c = GetParam();
    if (c.f18Key) {
        std::string path = scratch_.Win("F18\\ncape\\");
        if (c.f18Length > 0) path.resize(c.f18Length, 'x');
        scratch_.SetValue(kF18Key, c.f18Length > 0 ? "WorldPath" : "Other", path);
    }
    if (c.f15Key) scratch_.SetValue(kF15Key, "Other", "no WorldPath here");

    Click(IDC_INSTALL);

    std::vector<std::string> expected = {
        "Hello, from Zorvane", "Converting JF15 Iraq theatre to JF18", "Step 1: Get registry info"};
    expected.insert(expected.end(), c.stepLines.begin(), c.stepLines.end());
    expected.push_back("Error in GetRegistryInfo  " + std::to_string(c.status));
    EXPECT_EQ(Log(), expected);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].message, "Error in GetRegistryInfo");
    EXPECT_EQ(g_boxes[0].icon, "error");
    EXPECT_EQ(g_boxes[0].logCountWhenShown, static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(BarPos(BarId(1)), c.bar1);
    for (int bar = BarId(2); bar <= BarId(12); ++bar) EXPECT_EQ(BarPos(bar), 0) << bar;
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(IDCANCEL));
    EXPECT_FALSE(Enabled(IDC_INSTALL));
}

INSTANTIATE_TEST_SUITE_P(
    Registry, ConverterDialogFailureTest,
    ::testing::Values(
        FailureCase{"NoF18Key", false, 0, true, kF18KeyCannotOpen, {}, 0},
        FailureCase{"F18WorldPathTooLong", true, 200, true, kF18WorldPathUnreadable, {}, 10},
        FailureCase{
            "NoF15Key", true, 1, false, kF15NotFound, {"  No F15 installation found..."}, 20},
        FailureCase{
            "NoF15WorldPath", true, 1, true, kF15NotFound, {"  No F15 installation found..."}, 20}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Help and the system-menu entry open a fresh About box that shows the same
// three lines each time.
TEST_F(ConverterDialogTest, AboutBoxFromHelpAndSystemMenu) {
    HMENU menu = GetSystemMenu(window_, FALSE);
    char entry[64] = "";
    ASSERT_GT(GetMenuStringA(menu, 16, entry, sizeof entry, MF_BYCOMMAND), 0);
    EXPECT_STREQ(entry, "&About ZRV_Iraq...");

    Click(IDC_HELP_BUTTON);
    SendMessageA(window_, WM_SYSCOMMAND, 16, 0);
    Click(IDC_HELP_BUTTON);

    ASSERT_EQ(g_boxes.size(), 3u);
    const std::vector<std::string> lines(std::begin(kAboutListLines), std::end(kAboutListLines));
    const std::string label =
        std::string(kAboutLabelLines[0]) + "\n" + kAboutLabelLines[1] + "\n" + kAboutLabelLines[2];
    for (const ModalBox& box : g_boxes) {
        EXPECT_EQ(box.caption, "About ZRV_Iraq");
        EXPECT_EQ(box.lines, lines);
        EXPECT_EQ(box.label, label);
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(Enabled(IDOK));
}

// The system menu's undo asks before it does anything, then logs into the
// dialog's list and ends with its own message box.
TEST_F(ConverterDialogTest, UndoFromTheSystemMenuAsksFirst) {
    HMENU menu = GetSystemMenu(window_, FALSE);
    char entry[64] = "";
    ASSERT_GT(GetMenuStringA(menu, IDM_UNINSTALL, entry, sizeof entry, MF_BYCOMMAND), 0);
    EXPECT_STREQ(entry, "&Undo the conversion...");

    scratch_.MakeDirs("F18\\ncape");
    scratch_.MakeDirs("F18\\iraq");
    scratch_.SetValue(kF18Key, "WorldPath", scratch_.Win("F18\\iraq\\"));
    SendMessageA(window_, WM_SYSCOMMAND, IDM_UNINSTALL, 0);
    EXPECT_TRUE(scratch_.Exists("F18\\iraq"));
    scratch_.SetValue(kF18Key, "WorldPath", scratch_.Win("F18\\ncape\\"));
    SendMessageA(window_, WM_SYSCOMMAND, IDM_UNINSTALL, 0);

    ASSERT_EQ(g_boxes.size(), 4u);
    for (int i : {0, 2}) {
        EXPECT_EQ(g_boxes[i].caption, converter_win32::kMessageCaption);
        EXPECT_EQ(
            g_boxes[i].message.rfind("Give JF18 back as it was before the first conversion?", 0),
            0u)
            << g_boxes[i].message;
        EXPECT_EQ(g_boxes[i].logCountWhenShown, i / 2);
        EXPECT_EQ(g_boxes[i].icon, "question");
    }
    // Refused with nothing changed: a warning; done: information.
    EXPECT_EQ(g_boxes[1].icon, "warning");
    EXPECT_EQ(g_boxes[3].icon, "information");
    EXPECT_EQ(g_boxes[1].message,
              "The converted theatre \"iraq\" is JF18's active theatre: run Quintrel and choose "
              "ncape first. Nothing was changed.");
    EXPECT_EQ(g_boxes[3].message, "JF18 is back as it was before the conversion.");
    EXPECT_FALSE(scratch_.Exists("F18\\iraq"));
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"Undo: giving JF18 back as it was before the conversion",
                                        "Undo: giving JF18 back as it was before the conversion",
                                        "Undo complete"}));
    EXPECT_TRUE(Enabled(IDC_INSTALL));
}

// The width in pixels that `line` takes in list box `list`, in its font.
int TextWidth(HWND list, const std::string& line) {
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return size.cx;
}

// The log list has no horizontal scroll bar: each line the undo writes fits
// its width, the paths on lines of their own. A path alone can be no shorter
// than the path is, so such a line is the one exception.
TEST_F(ConverterDialogTest, TheUndosLogLinesFitTheList) {
    const std::string objects = "F18\\ncape\\objects\\";
    scratch_.MakeDirs(objects);
    scratch_.MakeDirs("F18\\iraqMission");
    ASSERT_TRUE(testsupport::WriteConvertedTheatre(scratch_, "F18\\"));
    // One of JF18's own files kept in the backup and replaced, one file the
    // conversion added beside it, and a player's file in the theatre.
    scratch_.Write("F18\\iraq\\backup\\kbuild1b.3dg", "JF18's own kbuild1b.3dg");
    scratch_.Write(objects + "kbuild1b.3dg", "converted kbuild1b.3dg");
    scratch_.Write(objects + "cargob.3dg", "converted cargob.3dg");
    scratch_.Write("F18\\iraq\\my notes for the campaign.txt", "the player's");
    installation::BackupRecord record;
    installation::RecordEntry kept{"ncape\\objects\\kbuild1b.3dg", {}, {}};
    installation::RecordEntry created{"ncape\\objects\\cargob.3dg", {}, {}};
    ASSERT_TRUE(installation::FingerprintFile(
        scratch_.Win("F18\\iraq\\backup\\kbuild1b.3dg").c_str(), &kept.file));
    ASSERT_TRUE(installation::FingerprintFile(scratch_.Win(objects + "kbuild1b.3dg").c_str(),
                                              &kept.placed));
    ASSERT_TRUE(
        installation::FingerprintFile(scratch_.Win(objects + "cargob.3dg").c_str(), &created.file));
    record.kept.push_back(kept);
    record.created.push_back(created);
    ASSERT_TRUE(installation::WriteRecord(scratch_.Win("F18\\iraq\\").c_str(), record));
    ASSERT_TRUE(installation::MarkConversionComplete(scratch_.Win("F18\\").c_str()));
    scratch_.SetValue(kF18Key, "WorldPath", scratch_.Win("F18\\ncape\\"));

    SendMessageA(window_, WM_SYSCOMMAND, IDM_UNINSTALL, 0);  // the hook answers OK

    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].message.rfind("JF18 is back as it was before the conversion.", 0), 0u)
        << g_boxes[1].message;
    EXPECT_EQ(scratch_.Text(objects + "kbuild1b.3dg"), "JF18's own kbuild1b.3dg");
    HWND list = GetDlgItem(window_, IDC_LOG);
    RECT client;
    GetClientRect(list, &client);
    const std::vector<std::string> log = Log();
    ASSERT_GT(log.size(), 3u);
    for (const std::string& line : log) {
        const std::size_t text = line.find_first_not_of(' ');
        const bool pathAlone = text != std::string::npos &&
                               line.compare(text, scratch_.Root().size(), scratch_.Root()) == 0;
        if (pathAlone) continue;
        // The list draws its text a pixel or two in from its left edge.
        EXPECT_LE(TextWidth(list, line) + 2, client.right) << line;
    }
}

// Twice the centre of a rectangle, so that odd sizes compare exactly.
POINT Centre2(const RECT& r) { return {r.left + r.right, r.top + r.bottom}; }

// The dialog opens in the middle of the screen's work area, the About box in
// the middle of the dialog: each within a pixel, for the halving of odd sizes.
TEST_F(ConverterDialogTest, OpensCentredAndTheAboutBoxOverIt) {
    RECT area;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    RECT main;
    ASSERT_TRUE(GetWindowRect(window_, &main));
    ASSERT_LT(main.right - main.left, area.right - area.left) << "a screen too small to centre on";
    EXPECT_NEAR(Centre2(main).x, Centre2(area).x, 2);
    EXPECT_NEAR(Centre2(main).y, Centre2(area).y, 2);

    Click(IDC_HELP_BUTTON);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NEAR(Centre2(g_boxes[0].rect).x, Centre2(main).x, 2);
    EXPECT_NEAR(Centre2(g_boxes[0].rect).y, Centre2(main).y, 2);
}

// Below 15 lines the log stays at its top; from then on it asks for line
// count - 15 at the top, as far as it can scroll, and the newest line shows.
TEST_F(ConverterDialogTest, LogKeepsTheNewestLinesInView) {
    HWND list = GetDlgItem(window_, IDC_LOG);
    RECT client;
    GetClientRect(list, &client);
    const int visible =
        static_cast<int>(client.bottom / SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(visible, 15);
    converter_win32::WindowDialog dialog(window_);
    for (int count = 1; count <= 3 * visible; ++count) {
        dialog.AddLine(IDC_LOG, ("line " + std::to_string(count)).c_str());
        const int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
        const int expected = count < 15 ? 0 : std::min(count - 15, std::max(0, count - visible));
        ASSERT_EQ(top, expected) << count;
        ASSERT_LT(count - 1, top + visible) << count;
    }
}

// The bar messages reach the real control with their arguments intact.
TEST_F(ConverterDialogTest, BarsFollowTheStepConvention) {
    converter_win32::WindowDialog dialog(window_);
    dialog.SetRange(BarId(7), 0, 1876);
    dialog.SetPos(BarId(7), 0);
    dialog.SetStep(BarId(7), 1);
    for (int i = 0; i < 3; ++i) dialog.StepIt(BarId(7));
    // Advances show at once when the bar has not been drawn for a while (by
    // the dialog's own clock, which under a loaded Wine may lag the sleep)...
    const DWORD drawn = GetTickCount();
    while (GetTickCount() - drawn <= dialog.DrawingInterval()) Sleep(5);
    dialog.StepIt(BarId(7));
    EXPECT_EQ(BarPos(BarId(7)), 4);
    // ...and otherwise before the next thing the dialog does.
    dialog.StepIt(BarId(7));
    dialog.EnableControl(IDC_HELP_BUTTON, true);
    EXPECT_EQ(BarPos(BarId(7)), 5);
    PBRANGE range{};
    SendDlgItemMessageA(window_, BarId(7), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 1876);
    dialog.SetPos(BarId(7), 1876);
    dialog.EnableControl(IDC_INSTALL, false);
    EXPECT_EQ(BarPos(BarId(7)), 1876);
    EXPECT_EQ(BarPos(BarId(6)), 0);
    EXPECT_FALSE(Enabled(IDC_INSTALL));
}

// Positions set in quick succession reach the control by the time a message
// box opens, and when the dialog object ends with nothing after them.
TEST_F(ConverterDialogTest, LastBarPositionsAreShown) {
    {
        converter_win32::WindowDialog dialog(window_);
        dialog.SetRange(BarId(3), 0, 40);
        dialog.SetPos(BarId(3), 10);
        dialog.SetRange(BarId(4), 0, 60);
        dialog.SetPos(BarId(4), 0);
        dialog.SetPos(BarId(3), 40);
        dialog.SetPos(BarId(4), 60);
    }
    EXPECT_EQ(BarPos(BarId(3)), 40);
    EXPECT_EQ(BarPos(BarId(4)), 60);
}

}  // namespace
