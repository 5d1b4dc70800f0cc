// dialog_driver: works another program's dialog the way a player would,
// through its real windows, for the end-to-end test under Wine.
//
//   dialog_driver.exe [--timeout SECONDS] COMMAND...
//
// Commands run in order; the first one that fails ends the run with status 1.
//   window TITLE        wait for a visible top-level window with this caption
//                       and no owner; the following commands work on it
//   enabled ID 0|1      the control is disabled (0) or enabled (1)
//   click ID            press the button (BM_CLICK, posted: the handler may run
//                       for long or open a modal box)
//   syscommand ID       choose the window menu's entry ID (WM_SYSCOMMAND, posted,
//                       as the menu does: its handler may open modal boxes)
//   select ID TEXT      select TEXT in list box ID and tell the dialog, as a
//                       click in the list does (LB_SETCURSEL, LBN_SELCHANGE)
//   list ID             print the lines of list box ID, one a line
//   text                print the window's label texts (a message box's
//                       text), each line as "text: LINE"
//   message             wait for a message box owned by the window, print
//                       "message: TEXT", press its OK and wait until it closes
//   box                 wait for a message box owned by the window and print
//                       "box: TEXT", leaving it open (a later "message" closes it)
//   flags               wait for a message box owned by the window and print
//                       "flags: BUTTON...", the default button in brackets
//                       ("flags: yes [no]"), leaving it open
//   answer ID           wait for a message box owned by the window, print
//                       "answer: TEXT", press its button ID (6 Yes, 7 No) and
//                       wait until it closes
//   rect                print "rect X Y WIDTH HEIGHT" of the window on screen
//   gone                wait until the window has closed
//   sleep MS            wait
//   elapsed             print "elapsed SECONDS" from the last click to the
//                       moment the last message box appeared
//
// Only messages that Windows carries between processes are sent; nothing in
// the driven program knows it is being driven.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

DWORD g_timeoutMs = 60000;
HWND g_window = nullptr;
LARGE_INTEGER g_clicked = {};
LARGE_INTEGER g_messageSeen = {};

bool Fail(const char* format, const char* detail) {
    std::fprintf(stderr, "dialog_driver: ");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n");
    return false;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Polls `found` every 10 ms (fine enough for `elapsed`) until it returns
// true or the timeout passes.
template <typename Found>
bool WaitFor(Found found) {
    const DWORD start = GetTickCount();
    while (!found()) {
        if (GetTickCount() - start > g_timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

struct Search {
    const char* title;  // the caption wanted, or nullptr for any
    HWND owner;         // the owner wanted (nullptr: none)
    HWND result;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != search->owner) return TRUE;
    if (ClassOf(window) != "#32770") return TRUE;
    if (search->title != nullptr && TextOf(window) != search->title) return TRUE;
    search->result = window;
    return FALSE;
}

HWND FindTopLevel(const char* title, HWND owner) {
    Search search{title, owner, nullptr};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.result;
}

bool NeedWindow() {
    if (g_window != nullptr && IsWindow(g_window)) return true;
    return Fail("%s", "no window: start with 'window TITLE'");
}

bool Control(const char* idText, HWND* control) {
    if (!NeedWindow()) return false;
    *control = GetDlgItem(g_window, std::atoi(idText));
    if (*control == nullptr) return Fail("no control with id %s", idText);
    return true;
}

bool CmdWindow(const char* title) {
    if (!WaitFor([&] { return (g_window = FindTopLevel(title, nullptr)) != nullptr; }))
        return Fail("no window \"%s\" appeared", title);
    return true;
}

bool CmdEnabled(const char* idText, const char* wanted) {
    HWND control;
    if (!Control(idText, &control)) return false;
    const bool enabled = IsWindowEnabled(control) != FALSE;
    if (enabled != (std::strcmp(wanted, "1") == 0))
        return Fail(enabled ? "control %s is enabled" : "control %s is disabled", idText);
    return true;
}

bool CmdClick(const char* idText) {
    HWND control;
    if (!Control(idText, &control)) return false;
    QueryPerformanceCounter(&g_clicked);
    PostMessageA(control, BM_CLICK, 0, 0);
    return true;
}

bool CmdSysCommand(const char* idText) {
    if (!NeedWindow()) return false;
    QueryPerformanceCounter(&g_clicked);
    PostMessageA(g_window, WM_SYSCOMMAND, static_cast<WPARAM>(std::atoi(idText)), 0);
    return true;
}

bool CmdSelect(const char* idText, const char* text) {
    HWND list;
    if (!Control(idText, &list)) return false;
    const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text));
    if (index == LB_ERR) return Fail("the list has no line \"%s\"", text);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const int id = GetDlgCtrlID(list);
    SendMessageA(g_window, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    return true;
}

bool CmdList(const char* idText) {
    HWND list;
    if (!Control(idText, &list)) return false;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Wide text: Wine hands LB_GETTEXT between processes as UTF-16, and the
        // ANSI form wrote past an ANSI-sized buffer there.
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length == LB_ERR) return Fail("%s", "a list line cannot be read");
        std::vector<wchar_t> wide(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(wide.data()));
        std::vector<char> line(wide.size() * 4, '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, line.data(), static_cast<int>(line.size()),
                            nullptr, nullptr);
        std::printf("%s\n", line.data());
    }
    return true;
}

BOOL CALLBACK CollectText(HWND child, LPARAM param) {
    std::string* text = reinterpret_cast<std::string*>(param);
    if (ClassOf(child) == "Static") {
        const std::string line = TextOf(child);
        if (!line.empty()) *text = line;
    }
    return TRUE;
}

BOOL CALLBACK PrintLabel(HWND child, LPARAM) {
    if (ClassOf(child) != "Static") return TRUE;
    // Wide text, as for list lines: a message box's text can be long.
    const int length = GetWindowTextLengthW(child);
    std::vector<wchar_t> wide(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(child, wide.data(), length + 1);
    std::vector<char> text(wide.size() * 4, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text.data(), static_cast<int>(text.size()),
                        nullptr, nullptr);
    const std::string all = text.data();
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::printf("text: %s\n", line.c_str());
        start = end + 1;
    }
    return TRUE;
}

bool CmdText() {
    if (!NeedWindow()) return false;
    EnumChildWindows(g_window, PrintLabel, 0);
    return true;
}

// Waits for the message box the window owns and prints its text after `label`.
HWND ShownBox(const char* label) {
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindTopLevel(nullptr, g_window)) != nullptr; })) {
        Fail("%s", "no message box appeared");
        return nullptr;
    }
    QueryPerformanceCounter(&g_messageSeen);
    std::string text;
    EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
    std::printf("%s: %s\n", label, text.c_str());
    return box;
}

bool CmdBox() { return NeedWindow() && ShownBox("box") != nullptr; }

bool CmdFlags() {
    if (!NeedWindow()) return false;
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindTopLevel(nullptr, g_window)) != nullptr; }))
        return Fail("%s", "no message box appeared");
    static const struct {
        int id;
        const char* name;
    } kButtons[] = {{IDOK, "ok"}, {IDCANCEL, "cancel"}, {IDYES, "yes"}, {IDNO, "no"}};
    // (The icon is not told: another process's icon handles are not this
    // one's, and Wine's copies of the system icons differ from them.)
    std::string flags;
    for (const auto& b : kButtons) {
        HWND button = GetDlgItem(box, b.id);
        if (button == nullptr || !IsWindowVisible(button)) continue;
        const bool isDefault = (GetWindowLongA(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
        flags += std::string(flags.empty() ? "" : " ") + (isDefault ? "[" : "") + b.name +
                 (isDefault ? "]" : "");
    }
    std::printf("flags: %s\n", flags.c_str());
    return true;
}

bool CmdAnswer(const char* idText) {
    if (!NeedWindow()) return false;
    HWND box = ShownBox("answer");
    if (box == nullptr) return false;
    HWND button = GetDlgItem(box, std::atoi(idText));
    if (button == nullptr) return Fail("the message box has no button %s", idText);
    PostMessageA(button, BM_CLICK, 0, 0);
    if (!WaitFor([&] { return !IsWindow(box); })) return Fail("%s", "the message box stayed open");
    return true;
}

bool CmdMessage() {
    if (!NeedWindow()) return false;
    HWND box = ShownBox("message");
    if (box == nullptr) return false;
    HWND ok = GetDlgItem(box, IDOK);
    if (ok == nullptr) return Fail("%s", "the message box has no OK button");
    PostMessageA(ok, BM_CLICK, 0, 0);
    if (!WaitFor([&] { return !IsWindow(box); })) return Fail("%s", "the message box stayed open");
    return true;
}

bool CmdElapsed() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    if (g_clicked.QuadPart == 0 || g_messageSeen.QuadPart < g_clicked.QuadPart)
        return Fail("%s", "'elapsed' needs a click, then a message");
    std::printf("elapsed %.3f\n", static_cast<double>(g_messageSeen.QuadPart - g_clicked.QuadPart) /
                                      frequency.QuadPart);
    return true;
}

bool CmdRect() {
    if (!NeedWindow()) return false;
    RECT rect;
    GetWindowRect(g_window, &rect);
    std::printf("rect %ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
    return true;
}

bool CmdGone() {
    if (!NeedWindow()) return false;
    if (!WaitFor([] { return !IsWindow(g_window); })) return Fail("%s", "the window stayed open");
    g_window = nullptr;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--timeout") == 0) {
        g_timeoutMs = static_cast<DWORD>(std::atoi(argv[i + 1])) * 1000;
        i += 2;
    }
    auto need = [&](int n) {
        if (i + n < argc) return true;
        Fail("'%s' needs more arguments", argv[i]);
        return false;
    };
    for (; i < argc; ++i) {
        const char* command = argv[i];
        bool ok;
        if (std::strcmp(command, "window") == 0) {
            ok = need(1) && CmdWindow(argv[++i]);
        } else if (std::strcmp(command, "enabled") == 0) {
            ok = need(2) && CmdEnabled(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (std::strcmp(command, "click") == 0) {
            ok = need(1) && CmdClick(argv[++i]);
        } else if (std::strcmp(command, "syscommand") == 0) {
            ok = need(1) && CmdSysCommand(argv[++i]);
        } else if (std::strcmp(command, "select") == 0) {
            ok = need(2) && CmdSelect(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (std::strcmp(command, "list") == 0) {
            ok = need(1) && CmdList(argv[++i]);
        } else if (std::strcmp(command, "text") == 0) {
            ok = CmdText();
        } else if (std::strcmp(command, "message") == 0) {
            ok = CmdMessage();
        } else if (std::strcmp(command, "box") == 0) {
            ok = CmdBox();
        } else if (std::strcmp(command, "flags") == 0) {
            ok = CmdFlags();
        } else if (std::strcmp(command, "answer") == 0) {
            ok = need(1) && CmdAnswer(argv[++i]);
        } else if (std::strcmp(command, "elapsed") == 0) {
            ok = CmdElapsed();
        } else if (std::strcmp(command, "rect") == 0) {
            ok = CmdRect();
        } else if (std::strcmp(command, "gone") == 0) {
            ok = CmdGone();
        } else if (std::strcmp(command, "sleep") == 0) {
            ok = need(1);
            if (ok) Sleep(static_cast<DWORD>(std::atoi(argv[++i])));
        } else {
            ok = Fail("unknown command '%s'", command);
        }
        std::fflush(stdout);
        if (!ok) return 1;
    }
    return 0;
}
