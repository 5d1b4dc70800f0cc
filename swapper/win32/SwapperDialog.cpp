#include "swapper/win32/SwapperDialog.h"

#include <commctrl.h>

#include "swapper/Swap.h"
#include "swapper/Theatres.h"
#include "swapper/win32/MessageDialog.h"
#include "swapper/win32/resource.h"
#include "platform/win32/dialog_frame.h"

namespace swapper_win32 {

void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

SwapperDialog::SwapperDialog(HINSTANCE instance)
    : instance_(instance), icon_(LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

INT_PTR SwapperDialog::RunModal(HWND parent) {
    return DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_SWAPPER_DIALOG), parent, Procedure,
                           reinterpret_cast<LPARAM>(this));
}

HWND SwapperDialog::Create(HWND parent) {
    return CreateDialogParamA(instance_, MAKEINTRESOURCEA(IDD_SWAPPER_DIALOG), parent, Procedure,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK SwapperDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
    auto* self = reinterpret_cast<SwapperDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages before WM_INITDIALOG (WM_SETFONT) find no object yet.
    return self == nullptr ? FALSE : self->Handle(window, message, wParam, lParam);
}

INT_PTR SwapperDialog::Handle(HWND window, UINT message, WPARAM wParam, LPARAM) {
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
        case IDC_THEATRES:
            if (HIWORD(wParam) == LBN_SELCHANGE) SelectionChanged(window);
            return TRUE;
        case IDOK:
            Ok(window);
            return TRUE;
        case IDCANCEL:
            EndDialog(window, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void SwapperDialog::Initialise(HWND window) {
    platform::win32::AddAboutEntry(window, instance_, IDS_ABOUTBOX, IDM_ABOUTBOX);
    platform::win32::SetDialogIcon(window, icon_);
    for (const char* entry : swapper::kTheatreEntries)
        SendDlgItemMessageA(window, IDC_THEATRES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    EnableWindow(GetDlgItem(window, IDOK), FALSE);
}

void SwapperDialog::SelectionChanged(HWND window) {
    HWND list = GetDlgItem(window, IDC_THEATRES);
    const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return;
    // LB_GETTEXT writes as much as the entry holds: make sure it fits.
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length >= static_cast<LRESULT>(sizeof swapper::SelectedTheatre)) return;
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(swapper::SelectedTheatre));
    EnableWindow(GetDlgItem(window, IDOK), TRUE);
}

// The switch, then the side-name patch; the dialog closes with OK whatever
// either of them reported.
void SwapperDialog::Ok(HWND window) {
    // OK is disabled until a selection, but a default-button Enter press
    // could still arrive through IsDialogMessage.
    if (swapper::SelectedTheatre[0] == '\0') return;
    MessageDialog dialog(window);
    swapper::RunSwap(dialog);
    EndDialog(window, IDOK);
}

}  // namespace swapper_win32
