// The core's Dialog over the swapper window: its modal message boxes. The
// swapper has no log list or progress bars: the notes the core writes (a
// switch made without a theatre's data files) are shown as one box, before
// the next box or when ShowNotes is called at the end of the run.
#pragma once

#include <windows.h>

#include <string>

#include "platform/dialog.h"
#include "platform/win32/message_icon.h"

namespace swapper_win32 {

constexpr const char* kMessageCaption = "Quintrel";

class MessageDialog : public platform::Dialog {
public:
    explicit MessageDialog(HWND window) : window_(window) {}

    void AddLine(int, const char* text) override {
        notes_ += notes_.empty() ? text : std::string("\n") + text;
    }
    void SetRange(int, int, int) override {}
    void SetPos(int, int) override {}
    void SetStep(int, int) override {}
    void StepIt(int) override {}
    void ShowMessage(const char* text, platform::MessageKind kind) override {
        ShowNotes();
        MessageBoxA(window_, text, kMessageCaption, MB_OK | platform::win32::MessageIcon(kind));
    }
    void EnableControl(int controlId, bool enable) override {
        EnableWindow(GetDlgItem(window_, controlId), enable ? TRUE : FALSE);
    }

    // The notes written since the last box, in a box of their own: what the
    // player should know of a switch that was made.
    void ShowNotes() {
        if (notes_.empty()) return;
        const std::string text = notes_;
        notes_.clear();
        MessageBoxA(window_, text.c_str(), kMessageCaption, MB_OK | MB_ICONWARNING);
    }

    // A warning box with Yes and No, No the default; true for Yes.
    bool AskYesNo(const std::string& text) {
        ShowNotes();
        return MessageBoxA(window_, text.c_str(), kMessageCaption,
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
    }

private:
    HWND window_;
    std::string notes_;
};

}  // namespace swapper_win32
