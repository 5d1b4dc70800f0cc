// The core's Dialog over the swapper window: its only use is the modal
// message box; the swapper has no log list or progress bars.
#pragma once

#include <windows.h>

#include "platform/dialog.h"
#include "platform/win32/message_icon.h"

namespace swapper_win32 {

constexpr const char* kMessageCaption = "Quintrel";

class MessageDialog : public platform::Dialog {
public:
    explicit MessageDialog(HWND window) : window_(window) {}

    void AddLine(int, const char*) override {}
    void SetRange(int, int, int) override {}
    void SetPos(int, int) override {}
    void SetStep(int, int) override {}
    void StepIt(int) override {}
    void ShowMessage(const char* text, platform::MessageKind kind) override {
        MessageBoxA(window_, text, kMessageCaption, MB_OK | platform::win32::MessageIcon(kind));
    }
    void EnableControl(int controlId, bool enable) override {
        EnableWindow(GetDlgItem(window_, controlId), enable ? TRUE : FALSE);
    }

private:
    HWND window_;
};

}  // namespace swapper_win32
