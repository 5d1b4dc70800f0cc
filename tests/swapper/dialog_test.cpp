// The real SwapperDialog under Wine, created modeless in this process from
// the same templates and code as Quintrel.exe, driven with window messages.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installation/run_lock.h"
#include "platform/run_lock.h"
#include "swapper/Theatres.h"
#include "tests/support/box_icon.h"
#include "swapper/win32/SwapperDialog.h"
#include "swapper/win32/resource.h"
#include "tests/swapper/installation.h"
#include "zrv_version.h"

using swappertest::DataFile;
using swappertest::Installation;
using swappertest::kDataFiles;
using testsupport::Scratch;

namespace {

// LB_GETTEXT is not told the size of the buffer, so an entry must stay below 64 characters. For an
// index out of range nothing is copied and the result is empty.
std::string ItemText(HWND list, int index) {
    char text[64] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Within one process GetWindowTextA asks the window by WM_GETTEXT, so this reads controls as well
// as titles. Text beyond 255 characters is cut off.
std::string WindowText(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Selects entry `index` as a click does: the selection, then the list's
// notification to its dialog.
void Select(HWND dialog, int index) {
    HWND list = GetDlgItem(dialog, IDC_THEATRES);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE of its own. Without this message the dialog would not
    // learn of the selection, and OK would stay disabled.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_THEATRES, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

class SwapperWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The selection is global to the process and would otherwise carry over from the test
        // before.
        swapper::ResetSelectedTheatre();
        window = dialog.Create(nullptr);
        ASSERT_NE(window, nullptr);
        list = GetDlgItem(window, IDC_THEATRES);
        ok = GetDlgItem(window, IDOK);
    }
    void TearDown() override {
        // OK and Cancel leave the window hidden, and it is destroyed here. TearDown runs before
        // the members are destroyed, so `dialog` still exists while its window handles its last
        // messages.
        if (window != nullptr) DestroyWindow(window);
    }

    // The order matters: `f` is built on `s`, and members are destroyed in reverse, so the scratch
    // prefix outlives the installation.
    Scratch s;
    Installation f{s};
    // The module is the test program itself, so the dialog templates must be linked into it as
    // resources.
    swapper_win32::SwapperDialog dialog{GetModuleHandleA(nullptr)};
    HWND window = nullptr;
    HWND list = nullptr;
    HWND ok = nullptr;
};

TEST_F(SwapperWindow, StartsWithTheSortedListNothingSelectedAndOkDisabled) {
    EXPECT_EQ(WindowText(window), "JF18 Theatre Swapper v2.00");
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ItemText(list, 0), "iraq");
    EXPECT_EQ(ItemText(list, 1), "ncape");
    // LB_ERR is how a single-selection list box says that no entry is selected.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_FALSE(IsWindowEnabled(ok));
    EXPECT_EQ(WindowText(ok), "OK");
    EXPECT_EQ(WindowText(GetDlgItem(window, IDCANCEL)), "Cancel");
    EXPECT_NE(SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(window, WM_QUERYDRAGICON, 0, 0), 0);

    // Centred in the screen's work area, within a pixel either way.
    RECT area, box;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    ASSERT_TRUE(GetWindowRect(window, &box));
    // The sum of two edges is twice the centre, so a tolerance of 2 is one pixel. In an area from
    // 0 to 1024, a box 300 wide at 362 gives 362 + 662 = 1024; one pixel to the right gives 1026.
    EXPECT_NEAR(box.left + box.right, area.left + area.right, 2);
    EXPECT_NEAR(box.top + box.bottom, area.top + area.bottom, 2);

    // The system menu ends with a separator and the About entry.
    HMENU menu = GetSystemMenu(window, FALSE);
    // The entries are counted from the end, since the standard ones in front of them are not this
    // dialog's concern.
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    char text[64] = {};
    GetMenuStringA(menu, count - 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&About Quintrel...");
    EXPECT_TRUE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR);
}

TEST_F(SwapperWindow, OkAfterASelectionSwitchesTheRegistryAndTheFiles) {
    // ncape is chosen first and iraq after it, to show that the latest selection is the one OK
    // acts on.
    Select(window, 1);
    EXPECT_TRUE(IsWindowEnabled(ok));
    EXPECT_STREQ(swapper::SelectedTheatre, "ncape");
    Select(window, 0);
    EXPECT_STREQ(swapper::SelectedTheatre, "iraq");

    // SendMessage returns only after the click has been handled, so the switch is finished at the
    // next line and the test needs no message loop.
    SendMessageA(ok, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(window));  // closed with OK
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "iraq\\");
    EXPECT_EQ(f.Value("terrain"), f.WinDir() + "iraq\\");
    EXPECT_EQ(f.Value("WorldName"), "iraq");
    EXPECT_EQ(f.Value("mission"), f.WinDir() + "iraqMission\\");
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("iraq", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"),
              swappertest::Patched(swappertest::Wrapper(), swappertest::kKeyOffset,
                                   swappertest::IraqTable()));
}

TEST_F(SwapperWindow, KeyboardSelectionCopiesTheEntryAndEnablesOk) {
    SetFocus(list);
    // Here the list box handles a real key and notifies the dialog itself, which covers the
    // notification that Select() imitates.
    SendMessageA(list, WM_KEYDOWN, VK_END, 0);
    // The index is read back, not assumed, so the test holds for whichever entry the key lands on.
    const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
    ASSERT_NE(index, LB_ERR);
    EXPECT_EQ(std::string(swapper::SelectedTheatre), ItemText(list, static_cast<int>(index)));
    EXPECT_TRUE(IsWindowEnabled(ok));
}

TEST_F(SwapperWindow, CancelAfterASelectionChangesNothing) {
    // Read before the selection, so that a change made by selecting alone would be noticed too.
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    Select(window, 0);
    SendMessageA(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(f.Value("WorldName"), "ncape");
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "ncape\\");
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

// The message boxes the dialog opened: their text, icon, buttons and
// default button, and whether another program could take the run lock while
// each was open; read and answered by hooks on this thread as each box's
// modal loop starts.
struct SeenBox {
    std::string text;
    std::string icon;
    std::string buttons;  // "ok", "yes no", ...; the default one in brackets
    bool lockFree;
};
// Hook procedures get no pointer to data of their own, so they share these globals with the tests.
// The hooks run on the test's thread, and no locking is needed. A null g_owner turns WatchBoxes
// off.
HWND g_owner = nullptr;
std::string g_lockFolder;
std::vector<SeenBox> g_seen;
std::vector<int> g_answers;  // the button pressed in each box, in turn; then OK
constexpr UINT kReadAndClose = WM_APP + 0x52;

// When a window is being created its controls do not exist yet, so the box cannot be read here.
// The posted message waits in the queue until the box's own loop fetches it, and by then the box
// is complete.
LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_owner != nullptr) {
        const auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
        char cls[32] = "";
        HWND window = reinterpret_cast<HWND>(wParam);
        // Both tests are needed: the owner leaves out boxes of other windows, and the class
        // #32770, that of dialogs, leaves out other windows of the same owner. The box's own
        // buttons have the box as parent and do not match.
        if (create->lpcs->hwndParent == g_owner && GetClassNameA(window, cls, sizeof cls) > 0 &&
            std::strcmp(cls, "#32770") == 0)
            PostMessageA(window, kReadAndClose, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The names come in the order of the table, not of the screen. A Yes/No box with No as default
// gives "yes [no]".
std::string Buttons(HWND box) {
    static const struct {
        int id;
        const char* name;
    } kButtons[] = {{IDOK, "ok"}, {IDCANCEL, "cancel"}, {IDYES, "yes"}, {IDNO, "no"}};
    std::string buttons;
    for (const auto& b : kButtons) {
        HWND button = GetDlgItem(box, b.id);
        // A button can exist in the box without being shown; only visible ones count as offered.
        if (button == nullptr || !IsWindowVisible(button)) continue;
        // The low four bits of the style hold the kind of button, and the other bits would spoil a
        // plain comparison.
        const bool isDefault = (GetWindowLongA(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
        buttons += (buttons.empty() ? "" : " ") +
                   (isDefault ? "[" + std::string(b.name) + "]" : std::string(b.name));
    }
    return buttons;
}

// Reads the box, then turns the fetched message into the press of a button. This works because a
// WH_GETMESSAGE hook may change a message before it is dispatched.
LRESULT CALLBACK ReadAndCloseBox(int code, WPARAM wParam, LPARAM lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    // The hook is also called when a message is only peeked at and left in the queue. Without the
    // PM_REMOVE test one box could be recorded twice and use up two answers.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == kReadAndClose) {
        char text[2048] = {};
        GetDlgItemTextA(msg->hwnd, 0xFFFF, text, sizeof text);
        // A second lock object stands in for the other program: it gets the lock only if the
        // dialog is not holding it. With an empty folder name no attempt is made and lockFree
        // stays false.
        platform::RunLock other;
        const bool lockFree = !g_lockFolder.empty() &&
                              other.Acquire(g_lockFolder.c_str(), installation::kRunLockName, 0) ==
                                  platform::RunLock::Result::Locked;
        // Given back before the box is answered, or the test itself would be in the way of the
        // switch that follows a Yes.
        other.Release();
        g_seen.push_back({text, testsupport::BoxIcon(msg->hwnd), Buttons(msg->hwnd), lockFree});
        int answer = IDOK;
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.erase(g_answers.begin());
        }
        // A WM_COMMAND with the button's id in the low word and 0, BN_CLICKED, in the high word is
        // what the box receives when that button is pressed.
        msg->message = WM_COMMAND;
        msg->wParam = static_cast<WPARAM>(answer);
        msg->lParam = 0;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The hooks for the boxes of `owner`, while it lives.
class WatchedBoxes {
public:
    // The globals are filled before the hooks are set. g_seen is emptied here and not in the
    // destructor, so a test can still examine the boxes after the object is gone.
    WatchedBoxes(HWND owner, std::string lockFolder, std::vector<int> answers) {
        g_seen.clear();
        g_owner = owner;
        g_lockFolder = std::move(lockFolder);
        g_answers = std::move(answers);
        // Limited to the current thread, the hook procedure may live in this program, and the
        // module handle is null.
        hooks_[0] = SetWindowsHookExA(WH_CBT, WatchBoxes, nullptr, GetCurrentThreadId());
        hooks_[1] =
            SetWindowsHookExA(WH_GETMESSAGE, ReadAndCloseBox, nullptr, GetCurrentThreadId());
    }
    ~WatchedBoxes() {
        for (HHOOK hook : hooks_)
            if (hook != nullptr) UnhookWindowsHookEx(hook);
        g_owner = nullptr;
    }
    // To be checked before a box is opened: without the hooks nobody would answer it and the test
    // would hang.
    bool Hooked() const { return hooks_[0] != nullptr && hooks_[1] != nullptr; }

private:
    // Null from the start, so the destructor skips a hook that could not be set.
    HHOOK hooks_[2] = {};
};

// A theatre without its data files: a warning box names them and the two
// folders and asks, No the default, with the run lock free while it waits.
// No changes nothing; Yes switches, and a second box says which files JF18
// kept. The dialog closes either way.
TEST_F(SwapperWindow, WithoutTheDataFilesAsksFirst) {
    for (const char* name : kDataFiles)
        ASSERT_EQ(std::remove(s.Local(f.Dir() + "iraq\\" + name).c_str()), 0) << name;
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    const std::string question =
        "The theatre iraq lacks its data files fence.dat, ncapelab.dat and sdefmape.bmp, which go "
        "into\n" +
        f.WinDir() +
        "iraq\\\n(placed there by hand: the converter does not make them). Switched without "
        "them, JF18 would keep ncape's copies in\n" +
        f.WinDir() + "data\\\nSwitch to iraq anyway?";
    {
        WatchedBoxes boxes(window, f.WinDir(), {IDNO});
        ASSERT_TRUE(boxes.Hooked());
        Select(window, 0);
        SendMessageA(ok, BM_CLICK, 0, 0);
    }
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text, question);
    EXPECT_EQ(g_seen[0].icon, "warning");
    EXPECT_EQ(g_seen[0].buttons, "yes [no]");
    EXPECT_TRUE(g_seen[0].lockFree) << "the run lock is held while the question waits";
    EXPECT_EQ(f.Value("WorldName"), "ncape");
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "ncape\\");
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);

    // Yes, in a second start of the program.
    swapper_win32::SwapperDialog second{GetModuleHandleA(nullptr)};
    // The first dialog has ended, so the second answer needs a new one. TearDown knows only
    // `window`; this one is destroyed by the test.
    HWND again = second.Create(nullptr);
    ASSERT_NE(again, nullptr);
    {
        WatchedBoxes boxes(again, f.WinDir(), {IDYES});
        Select(again, 0);
        SendMessageA(GetDlgItem(again, IDOK), BM_CLICK, 0, 0);
    }
    EXPECT_FALSE(IsWindowVisible(again));
    DestroyWindow(again);
    // The question took the one answer listed, IDYES. The list was then empty, so the notice after
    // it got IDOK.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].text, question);
    EXPECT_EQ(g_seen[1].text,
              "JF18's theatre is now iraq, but fence.dat, ncapelab.dat and "
              "sdefmape.bmp were not switched: missing from\n" +
                  f.WinDir() + "iraq\\\nJF18 keeps ncape's copies in\n" + f.WinDir() +
                  "data\\\nPlace them into the theatre's folder by hand, then "
                  "switch to iraq again.");
    EXPECT_EQ(g_seen[1].icon, "warning");
    EXPECT_EQ(g_seen[1].buttons, "[ok]");
    EXPECT_EQ(f.Value("WorldName"), "iraq");
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "iraq\\");
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"),
              swappertest::Patched(swappertest::Wrapper(), swappertest::kKeyOffset,
                                   swappertest::IraqTable()));
}

// A refusal is a warning, a failure an error; the refusal's path stands on
// a line of its own.
TEST_F(SwapperWindow, BoxesShowTheIconOfWhatTheyTell) {
    // The empty folder leaves out the lock attempt, and the empty list answers each box with OK.
    WatchedBoxes boxes(window, "", {});
    ASSERT_TRUE(boxes.Hooked());
    // With the whole theatre folder gone the switch is refused, which is the warning; the deleted
    // registry key further down gives the error.
    testsupport::RemoveFolder(f.WinDir() + "iraq\\");
    Select(window, 0);
    SendMessageA(ok, BM_CLICK, 0, 0);
    // A second window, as a second start of the program: OK ended the first.
    s.DeleteKey(swappertest::kF18Key);
    swapper_win32::SwapperDialog second{GetModuleHandleA(nullptr)};
    HWND again = second.Create(nullptr);
    ASSERT_NE(again, nullptr);
    // Only the owner is replaced. A second WatchedBoxes would empty g_seen and lose the first box.
    g_owner = again;
    Select(again, 1);
    SendMessageA(GetDlgItem(again, IDOK), BM_CLICK, 0, 0);
    DestroyWindow(again);

    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].text, "JF18's theatre was not changed:\n" + f.WinDir() +
                                  "iraq\\\ndoes not exist. Run ZRV_Iraq first.");
    EXPECT_EQ(g_seen[0].icon, "warning");
    EXPECT_EQ(g_seen[0].buttons, "[ok]");
    EXPECT_EQ(g_seen[1].text, "Quintrel error code -001 : no registry for JF18 ");
    EXPECT_EQ(g_seen[1].icon, "error");
}

// Returns TRUE for WM_INITDIALOG, which lets the system set the focus, and FALSE otherwise, which
// leaves each message to the default handling.
INT_PTR CALLBACK Inert(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(SwapperResources, AboutBoxStringAndVersion) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND about = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_ABOUTBOX), nullptr, Inert, 0);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(WindowText(about), "About Quintrel");
    std::vector<std::string> texts;
    // The children of a newly created dialog are met in the order of its template, so the texts
    // can be compared as a list. A control without text would add an empty string and fail the
    // comparison too.
    for (HWND child = GetWindow(about, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        texts.push_back(WindowText(child));
    EXPECT_EQ(texts, (std::vector<std::string>{"Zorvane\nQuintrel\nVersion 2.00.01", "OK"}));
    DestroyWindow(about);

    char text[64] = {};
    LoadStringA(instance, IDS_ABOUTBOX, text, sizeof text);
    EXPECT_STREQ(text, "&About Quintrel...");

    // VS_FIXEDFILEINFO: its signature, then the structure version, then the
    // file version, as project(VERSION) gives it (2.0.1: 2.00.01).
    HRSRC version = FindResourceA(nullptr, MAKEINTRESOURCEA(1), RT_VERSION);
    ASSERT_NE(version, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, version)));
    const DWORD size = SizeofResource(nullptr, version);
    const DWORD signature = 0xFEEF04BD;
    const uint8_t* at = nullptr;
    // The structure lies on a 32-bit boundary, hence steps of 4. The bound i + 16 <= size keeps
    // the two reads below, at offsets 8 and 12 with 4 bytes each, inside the resource.
    for (DWORD i = 0; i + 16 <= size && at == nullptr; i += 4)
        if (std::memcmp(bytes + i, &signature, 4) == 0) at = bytes + i;
    ASSERT_NE(at, nullptr);
    DWORD fileVersionMs;
    std::memcpy(&fileVersionMs, at + 8, 4);
    // Major version in the high word, minor in the low one: 2.0 is 2 << 16 | 0 = 0x00020000.
    EXPECT_EQ(fileVersionMs, 0x00020000u);
    DWORD fileVersionLs;
    std::memcpy(&fileVersionLs, at + 12, 4);
    EXPECT_EQ(fileVersionMs, static_cast<DWORD>(ZRV_VERSION_MAJOR << 16 | ZRV_VERSION_MINOR));
    // The patch number takes the high word here and the low word stays 0: for patch 1 the value is
    // 0x00010000.
    EXPECT_EQ(fileVersionLs, static_cast<DWORD>(ZRV_VERSION_PATCH << 16));
}

}  // namespace
