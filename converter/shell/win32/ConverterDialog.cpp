/*
 * Runs the converter's main window: a button starts the conversion, and an entry added to the
 * system menu starts the undo. Both work inside the message handler, so the window handles no
 * input of its own until they return. Each wraps the window in a WindowDialog, takes the run lock
 * through PrepareConverterRun and goes on only if that succeeds.
 */
#include "converter/shell/win32/ConverterDialog.h"

#include <commctrl.h>

#include "converter/framework/Driver.h"
#include "converter/framework/resource.h"
#include "converter/install/PrepareRun.h"
#include "converter/shell/win32/WindowDialog.h"
#include "converter/undo/Uninstall.h"
#include "platform/held_folders.h"

namespace converter_win32 {

// Must run before a dialog with a progress bar is created: creation fails while the bar's window
// class is not registered.
void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

ConverterDialog::ConverterDialog(HINSTANCE instance)
    : MainDialog(instance, IDD_ZRV_IRAQ_DIALOG, IDR_MAINFRAME, IDS_ABOUTBOX, IDM_ABOUTBOX) {}

bool ConverterDialog::OnInit() {
    MainDialog::OnInit();
    // After the About entry: the undo, for players who have no command line.
    char text[256];
    HMENU menu = GetSystemMenu(Window(), FALSE);
    // LoadStringA gives 0 for a missing string, and then no blank entry is added.
    if (menu != nullptr && LoadStringA(Instance(), IDS_UNINSTALL, text, sizeof text) > 0)
        AppendMenuA(menu, MF_STRING, IDM_UNINSTALL, text);
    EnableWindow(GetDlgItem(Window(), IDOK), FALSE);
    return true;
}

bool ConverterDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    // Windows uses the low four bits of a system command itself, so they are masked off. The
    // entry's id must have them clear: 0x0025 would be compared as 0x0020 and never match.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == IDM_UNINSTALL) {
        Uninstall();
        *result = TRUE;
        return true;
    }
    return MainDialog::OnMessage(message, wParam, lParam, result);
}

bool ConverterDialog::OnCommand(int controlId, int) {
    switch (controlId) {
    case IDC_HELP_BUTTON:
        ShowAbout();
        return true;
    case IDC_INSTALL:
        Install();
        return true;
    }
    return false;
}

void ConverterDialog::ShowAbout() { ShowAboutDialog(Instance(), Window()); }

void ConverterDialog::Uninstall() {
    const int answer = MessageBoxA(
        Window(),
        "Give JF18 back as it was before the first conversion?\n\n"
        "JF18's own files that the converter replaced are put back from the iraq\\backup\\ "
        "folder, and the converter's files and the folders it made are removed. Files you "
        "put there yourself stay.",
        kMessageCaption, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    // Cancel is the default button, so a stray Enter ends here, as do Escape and a box that could
    // not be shown.
    if (answer != IDOK) return;
    WindowDialog dialog(Window());
    platform::HeldFolders held;  // let go when the run ends
    platform::RunLock lock;
    if (!PrepareConverterRun(dialog, &lock)) return;
    undo::UninstallConversion(dialog, IDC_LOG, &lock);
}

void ConverterDialog::Install() {
    // Declared first, so destroyed last: its destructor draws the log lines still waiting after
    // the lock and the folders are let go, on a refused run too.
    WindowDialog dialog(Window());
    // Refused while another run holds the installation: the buttons stay as
    // they are, so Install can be pressed again once it has finished.
    platform::HeldFolders held;  // let go when the run ends
    platform::RunLock lock;
    if (!PrepareConverterRun(dialog, &lock)) return;
    RunDriver(dialog, kConverterSteps, kConverterStepCount, &lock);
}

}  // namespace converter_win32
