#include "swapper/win32/SwapperDialog.h"

#include <commctrl.h>

#include "swapper/Swap.h"
#include "swapper/Theatres.h"
#include "swapper/win32/MessageDialog.h"
#include "swapper/win32/resource.h"

namespace swapper_win32 {

void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

SwapperDialog::SwapperDialog(HINSTANCE instance)
    : MainDialog(instance, IDD_SWAPPER_DIALOG, IDR_MAINFRAME, IDS_ABOUTBOX, IDM_ABOUTBOX) {}

bool SwapperDialog::OnInit() {
    MainDialog::OnInit();
    for (const char* entry : swapper::kTheatreEntries)
        SendDlgItemMessageA(Window(), IDC_THEATRES, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(entry));
    EnableWindow(GetDlgItem(Window(), IDOK), FALSE);
    return true;
}

bool SwapperDialog::OnCommand(int controlId, int code) {
    if (controlId != IDC_THEATRES) return false;
    if (code == LBN_SELCHANGE) SelectionChanged();
    return true;
}

void SwapperDialog::ShowAbout() { ShowAboutDialog(Instance(), Window()); }

void SwapperDialog::SelectionChanged() {
    HWND list = GetDlgItem(Window(), IDC_THEATRES);
    const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return;
    // LB_GETTEXT writes as much as the entry holds: make sure it fits.
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length >= static_cast<LRESULT>(sizeof swapper::SelectedTheatre)) return;
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(swapper::SelectedTheatre));
    EnableWindow(GetDlgItem(Window(), IDOK), TRUE);
}

// The switch, then the side-name patch; the dialog closes with OK whatever
// either of them reported.
void SwapperDialog::OnOk() {
    // OK is disabled until a selection, but a default-button Enter press
    // could still arrive through IsDialogMessage.
    if (swapper::SelectedTheatre[0] == '\0') return;
    MessageDialog dialog(Window());
    // A theatre without its data files is switched only on the player's Yes;
    // No closes the dialog as the switch's end always does.
    swapper::RunSwap(dialog, [&dialog](const std::string& warning) {
        return dialog.AskYesNo(warning + "\nSwitch to " + swapper::SelectedTheatre + " anyway?");
    });
    dialog.ShowNotes();
    End(IDOK);
}

}  // namespace swapper_win32
