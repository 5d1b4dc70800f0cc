// ZRV_Iraq.exe started as a player might start it: copied out of its folder
// without skunkcmp.dll, or beside a library of that name that is not ours.
// It must say so in an error box and end with status 1, with its dialog
// never opened and the JF18 folder that the registry names untouched.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/shell/win32/CatalogueLibrary.h"
#include "installation/game_keys.h"
#include "tests/support/scratch.h"

namespace {

std::string BinFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string WindowText(HWND window) {
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search->process || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// The names of the files below `folder` (a Windows path ending in a backslash).
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (const std::string& inner : Listing(folder + name + "\\"))
                names.push_back(name + "\\" + inner);
        } else {
            names.push_back(name);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

struct Start {
    const char* label;
    const char* library;  // copied beside the program as skunkcmp.dll, or none
    bool ours;            // the library is ours: the dialog opens
};

class CatalogueLibrary : public ::testing::TestWithParam<Start> {};

TEST_P(CatalogueLibrary, WithoutOursTheConverterSaysSoAndChangesNothing) {
    const Start& start = GetParam();
    testsupport::Scratch s;
    s.MakeDirs("JF18\\ncape\\objects");
    s.MakeDirs("JF15\\iraq");
    s.Write("JF18\\ncape\\objects\\ruin.pcx", std::string("JF18's own"));
    s.SetValue(installation::kF18Key, "WorldPath", s.Win("JF18\\ncape\\"));
    s.SetValue(installation::kF15Key, "WorldPath", s.Win("JF15\\iraq\\"));
    const std::vector<std::string> before = Listing(s.Win("JF18\\"));
    s.MakeDirs("alone");
    const std::string folder = s.Win("alone\\");
    ASSERT_TRUE(CopyFileA((BinFolder() + "ZRV_Iraq.exe").c_str(), (folder + "ZRV_Iraq.exe").c_str(),
                          FALSE));
    if (start.library != nullptr) {
        ASSERT_TRUE(CopyFileA((BinFolder() + start.library).c_str(),
                              (folder + "skunkcmp.dll").c_str(), FALSE));
    }

    std::string command = "\"" + folder + "ZRV_Iraq.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &process));
    // Its first window, or its end if it shows none.
    Search search = {process.dwProcessId, nullptr};
    for (int i = 0; i < 3000 && search.found == nullptr; ++i) {
        if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    }
    const HWND box = search.found;
    EXPECT_NE(box, nullptr) << "the program showed no window";
    if (box != nullptr && start.ours) {
        // Bound at the start, the converter opens its dialog as ever.
        EXPECT_NE(GetDlgItem(box, 1014), nullptr) << "not the converter's dialog";
        PostMessageA(box, WM_CLOSE, 0, 0);
    } else if (box != nullptr) {
        EXPECT_EQ(WindowText(box), "ZRV_Iraq");
        // A message box: its text and an icon, and not the dialog's log list.
        EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), converter_win32::kCatalogueLibraryMessage);
        EXPECT_EQ(GetDlgItem(box, 1014), nullptr) << "the converter's dialog opened";
        const HWND icon = GetDlgItem(box, 0x0440);
        EXPECT_TRUE(icon != nullptr && IsWindowVisible(icon)) << "no icon";
        PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 99);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, start.ours ? 0u : 1u);
    EXPECT_EQ(Listing(s.Win("JF18\\")), before);
    EXPECT_EQ(s.Text("JF18\\ncape\\objects\\ruin.pcx"), "JF18's own");
}

INSTANTIATE_TEST_SUITE_P(Starts, CatalogueLibrary,
                         ::testing::Values(Start{"Alone", nullptr, false},
                                           Start{"BesideAnotherLibrary", "not_skunkcmp.dll", false},
                                           Start{"BesideOurs", "skunkcmp.dll", true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
