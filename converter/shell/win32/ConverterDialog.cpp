#include "converter/shell/win32/ConverterDialog.h"

#include <commctrl.h>

#include "converter/shell/Driver.h"
#include "converter/shell/win32/WindowDialog.h"
#include "converter/shell/resource.h"
#include "platform/win32/dialog_frame.h"

namespace converter_win32 {

void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

ConverterDialog::ConverterDialog(HINSTANCE instance)
    : instance_(instance), icon_(LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

INT_PTR ConverterDialog::RunModal(HWND parent) {
    return DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_ZRV_IRAQ_DIALOG), parent, Procedure,
                           reinterpret_cast<LPARAM>(this));
}

HWND ConverterDialog::Create(HWND parent) {
    return CreateDialogParamA(instance_, MAKEINTRESOURCEA(IDD_ZRV_IRAQ_DIALOG), parent, Procedure,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK ConverterDialog::Procedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
    auto* self = reinterpret_cast<ConverterDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages before WM_INITDIALOG (WM_SETFONT) find no object yet.
    return self == nullptr ? FALSE : self->Handle(window, message, wParam, lParam);
}

INT_PTR ConverterDialog::Handle(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        Initialise(window);
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            ShowAboutDialog(instance_, window);
            return TRUE;
        }
        return FALSE;
    case WM_PAINT:
        return platform::win32::PaintIconIfMinimised(window, icon_) ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(icon_);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_HELP_BUTTON:
            ShowAboutDialog(instance_, window);
            return TRUE;
        case IDC_INSTALL:
            Install(window);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void ConverterDialog::Initialise(HWND window) {
    platform::win32::AddAboutEntry(window, instance_, IDS_ABOUTBOX, IDM_ABOUTBOX);
    platform::win32::SetDialogIcon(window, icon_);
    EnableWindow(GetDlgItem(window, IDOK), FALSE);
}

void ConverterDialog::Install(HWND window) {
    WindowDialog dialog(window);
    RunDriver(dialog, kConverterSteps, kConverterStepCount);
}

}  // namespace converter_win32
