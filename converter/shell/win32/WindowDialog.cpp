#include "converter/shell/win32/WindowDialog.h"

#include <commctrl.h>

namespace converter_win32 {

// The list shows its newest lines: line count - 15 at the top, as far as the
// list can scroll. Fewer than 15 lines name a negative line and nothing moves.
constexpr int kLinesKeptInView = 15;

void WindowDialog::Show(int barId, const platform::ProgressBar& bar) {
    SendDlgItemMessageA(window_, barId, PBM_SETPOS, static_cast<WPARAM>(bar.pos), 0);
    shownAt_ = GetTickCount();
}

void WindowDialog::Flush() {
    if (pending_ == 0) return;
    const int barId = pending_;
    pending_ = 0;
    Show(barId, bars_[barId]);
}

void WindowDialog::AddLine(int listId, const char* text) {
    Flush();
    HWND list = GetDlgItem(window_, listId);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(count - kLinesKeptInView), 0);
    // The pipeline does not return to the message loop between lines.
    UpdateWindow(list);
}

void WindowDialog::SetRange(int barId, int low, int high) {
    Flush();
    bars_[barId].SetRange(low, high);
    SendDlgItemMessageA(window_, barId, PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void WindowDialog::SetPos(int barId, int pos) {
    Flush();
    bars_[barId].SetPos(pos);
    SendDlgItemMessageA(window_, barId, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

void WindowDialog::SetStep(int barId, int step) {
    Flush();
    bars_[barId].SetStep(step);
    SendDlgItemMessageA(window_, barId, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
}

void WindowDialog::StepIt(int barId) {
    if (pending_ != 0 && pending_ != barId) Flush();
    platform::ProgressBar& bar = bars_[barId];
    bar.StepIt();
    if (GetTickCount() - shownAt_ >= kRepaintMs) {
        pending_ = 0;
        Show(barId, bar);
    } else {
        pending_ = barId;
    }
}

void WindowDialog::ShowMessage(const char* text) {
    Flush();
    MessageBoxA(window_, text, kMessageCaption, MB_OK);
}

void WindowDialog::EnableControl(int controlId, bool enable) {
    Flush();
    EnableWindow(GetDlgItem(window_, controlId), enable ? TRUE : FALSE);
}

}  // namespace converter_win32
