// The steps' Dialog over a real dialog window: each operation is the message
// to the control with the given id. A bar redraws itself at once on every
// move, and under Wine each drawing of a bar or of the scrolled log costs
// milliseconds, so the bars' positions are kept in their models and the
// dialog is drawn at most every kRepaintMs (25 times a second), and always
// before a message box, a control enabled or disabled, and at the end. Where
// a drawing is slower than a third of that, the next waits three times as
// long as it took: drawing never takes more than a quarter of the run.
#pragma once

#include <windows.h>

#include <map>
#include <set>

#include "platform/dialog.h"
#include "platform/progress_bar.h"

namespace converter_win32 {

class WindowDialog : public platform::Dialog {
public:
    explicit WindowDialog(HWND window);
    ~WindowDialog() override;
    WindowDialog(const WindowDialog&) = delete;
    WindowDialog& operator=(const WindowDialog&) = delete;

    void AddLine(int listId, const char* text) override;
    void SetRange(int barId, int low, int high) override;
    void SetPos(int barId, int pos) override;
    void SetStep(int barId, int step) override;
    void StepIt(int barId) override;
    void ShowMessage(const char* text, platform::MessageKind kind) override;
    void EnableControl(int controlId, bool enable) override;

    // The milliseconds after a drawing before the next is due.
    DWORD DrawingInterval() const { return interval_; }

private:
    // Shows the bars' positions and draws what changed.
    void Repaint();
    void RepaintIfDue();

    HWND window_;
    std::map<int, platform::ProgressBar> bars_;
    std::set<int> pending_;  // bars whose positions are not shown yet
    HWND list_ = nullptr;    // a list with lines not drawn yet, its drawing off
    DWORD shownAt_ = 0;
    DWORD interval_;
};

constexpr DWORD kRepaintMs = 40;

// The caption of the program's message boxes.
constexpr const char* kMessageCaption = "ZRV_Iraq";

}  // namespace converter_win32
