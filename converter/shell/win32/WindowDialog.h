// The steps' Dialog over a real dialog window: each operation is the message
// to the control with the given id.
#pragma once

#include <windows.h>

#include "platform/dialog.h"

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
    HWND window_;
};

// The caption of the program's message boxes.
constexpr const char* kMessageCaption = "ZRV_Iraq";

}  // namespace converter_win32
