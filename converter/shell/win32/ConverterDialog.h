// ZRV_Iraq's main window (dialog template 102) and its About box (template
// 100). Both load their templates from the module that holds the resources.
#pragma once

#include <windows.h>

#include "platform/win32/template_dialog.h"

namespace converter_win32 {

class ConverterDialog : public platform::win32::MainDialog {
public:
    // Loads the program icon (resource 128) from `instance`.
    explicit ConverterDialog(HINSTANCE instance);

private:
    bool OnInit() override;
    bool OnCommand(int controlId, int code) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;
    void ShowAbout() override;
    void Install();
    // The system menu's undo: asks first, then logs into the dialog's list.
    void Uninstall();
};

// Opens the About box modally over `owner`.
void ShowAboutDialog(HINSTANCE instance, HWND owner);

// Turns on the common controls the dialogs use (progress bars).
void InitControls();

}  // namespace converter_win32
