// Quintrel's main window (dialog template 102) and its About box (template
// 100). Both load their templates from the module that holds the resources.
#pragma once

#include <windows.h>

#include "platform/win32/template_dialog.h"

namespace swapper_win32 {

class SwapperDialog : public platform::win32::MainDialog {
public:
    // Loads the program icon (resource 128) from `instance`.
    explicit SwapperDialog(HINSTANCE instance);

private:
    bool OnInit() override;
    bool OnCommand(int controlId, int code) override;
    void OnOk() override;
    void ShowAbout() override;
    void SelectionChanged();
};

// Opens the About box modally over `owner`.
void ShowAboutDialog(HINSTANCE instance, HWND owner);

// Turns on the common controls' look for the dialogs.
void InitControls();

}  // namespace swapper_win32
