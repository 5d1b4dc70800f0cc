#include "converter/shell/win32/ConverterDialog.h"

#include <commctrl.h>

#include "converter/install/PrepareRun.h"
#include "converter/shell/Driver.h"
#include "converter/shell/resource.h"
#include "converter/shell/win32/WindowDialog.h"

namespace converter_win32 {

void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

ConverterDialog::ConverterDialog(HINSTANCE instance)
    : MainDialog(instance, IDD_ZRV_IRAQ_DIALOG, IDR_MAINFRAME, IDS_ABOUTBOX, IDM_ABOUTBOX) {}

bool ConverterDialog::OnInit() {
    MainDialog::OnInit();
    EnableWindow(GetDlgItem(Window(), IDOK), FALSE);
    return true;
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

void ConverterDialog::Install() {
    WindowDialog dialog(Window());
    // Refused while another run holds the installation: the buttons stay as
    // they are, so Install can be pressed again once it has finished.
    platform::RunLock lock;
    if (!PrepareConverterRun(dialog, &lock)) return;
    RunDriver(dialog, kConverterSteps, kConverterStepCount);
}

}  // namespace converter_win32
