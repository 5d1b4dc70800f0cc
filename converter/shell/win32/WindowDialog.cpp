#include "converter/shell/win32/WindowDialog.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/message_icon.h"

namespace converter_win32 {

// The list shows its newest lines: line count - 15 at the top, as far as the
// list can scroll. Fewer than 15 lines name a negative line and nothing moves.
constexpr int kLinesKeptInView = 15;

WindowDialog::WindowDialog(HWND window) : window_(window), interval_(kRepaintMs) {}

WindowDialog::~WindowDialog() { Repaint(); }

void WindowDialog::Repaint() {
    const DWORD start = GetTickCount();
    // A bar draws itself on a new position.
    for (const int barId : pending_) {
        SendDlgItemMessageA(window_, barId, PBM_SETPOS, static_cast<WPARAM>(bars_[barId].pos), 0);
        UpdateWindow(GetDlgItem(window_, barId));
    }
    pending_.clear();
    // The pipeline does not return to the message loop between operations.
    if (list_ != nullptr) {
        SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list_, nullptr, TRUE);
        UpdateWindow(list_);
        list_ = nullptr;
    }
    shownAt_ = GetTickCount();
    // Under Wine a bar takes some 4 ms to draw, a whole drawing up to 37:
    // drawn every 40 ms, the dialog took 76 of the run's 195.
    interval_ = std::max<DWORD>(kRepaintMs, 3 * (shownAt_ - start));
}

void WindowDialog::RepaintIfDue() {
    if (GetTickCount() - shownAt_ >= interval_) Repaint();
}

void WindowDialog::AddLine(int listId, const char* text) {
    HWND list = GetDlgItem(window_, listId);
    // Each scroll of the shown list would draw it and its scroll bar at once:
    // it stays undrawn until the next repaint.
    if (list != list_) {
        if (list_ != nullptr) Repaint();
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        list_ = list;
    }
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(count - kLinesKeptInView), 0);
    RepaintIfDue();
}

void WindowDialog::SetRange(int barId, int low, int high) {
    bars_[barId].SetRange(low, high);
    SendDlgItemMessageA(window_, barId, PBM_SETRANGE, 0, MAKELPARAM(low, high));
    // The control may have moved its position into the new range.
    pending_.insert(barId);
    RepaintIfDue();
}

void WindowDialog::SetPos(int barId, int pos) {
    bars_[barId].SetPos(pos);
    pending_.insert(barId);
    RepaintIfDue();
}

void WindowDialog::SetStep(int barId, int step) {
    bars_[barId].SetStep(step);
    SendDlgItemMessageA(window_, barId, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
}

void WindowDialog::StepIt(int barId) {
    bars_[barId].StepIt();
    pending_.insert(barId);
    RepaintIfDue();
}

void WindowDialog::ShowMessage(const char* text, platform::MessageKind kind) {
    Repaint();
    MessageBoxA(window_, text, kMessageCaption, MB_OK | platform::win32::MessageIcon(kind));
}

void WindowDialog::EnableControl(int controlId, bool enable) {
    Repaint();
    EnableWindow(GetDlgItem(window_, controlId), enable ? TRUE : FALSE);
}

}  // namespace converter_win32
