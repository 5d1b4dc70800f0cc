// The steps' Dialog over a real dialog window: each operation is the message
// to the control with the given id. Steps 7 and 9 advance their bars some
// thousands of times; a bar redraws itself on every move, so advances are
// kept in the bar's model and shown at most every kRepaintMs (25 times a
// second), and always before anything else happens in the dialog.
#pragma once

#include <windows.h>

#include <map>

#include "platform/dialog.h"
#include "platform/progress_bar.h"

namespace converter_win32 {

class WindowDialog : public platform::Dialog {
public:
    explicit WindowDialog(HWND window) : window_(window) {}

    void AddLine(int listId, const char* text) override;
    void SetRange(int barId, int low, int high) override;
    void SetPos(int barId, int pos) override;
    void SetStep(int barId, int step) override;
    void StepIt(int barId) override;
    void ShowMessage(const char* text) override;
    void EnableControl(int controlId, bool enable) override;

private:
    void Flush();
    void Show(int barId, const platform::ProgressBar& bar);

    HWND window_;
    std::map<int, platform::ProgressBar> bars_;
    int pending_ = 0;  // a bar whose last advances are not shown yet, or 0
    DWORD shownAt_ = 0;
};

constexpr DWORD kRepaintMs = 40;

// The caption of the program's message boxes.
constexpr const char* kMessageCaption = "ZRV_Iraq";

}  // namespace converter_win32
