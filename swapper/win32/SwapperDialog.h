// Quintrel's main window (dialog template 102) and its About box (template
// 100). Both load their templates from the module that holds the resources.
#pragma once

#include <windows.h>

namespace swapper_win32 {

class SwapperDialog {
public:
    // Loads the program icon (resource 128) from `instance`.
    explicit SwapperDialog(HINSTANCE instance);
    SwapperDialog(const SwapperDialog&) = delete;
    SwapperDialog& operator=(const SwapperDialog&) = delete;

    // Runs the dialog modally; returns when OK or Cancel has closed it.
    INT_PTR RunModal(HWND parent);
    // Creates the same dialog modeless, for a caller with its own message
    // loop. The object must outlive the window.
    HWND Create(HWND parent);

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise(HWND window);
    void SelectionChanged(HWND window);
    void Ok(HWND window);

    HINSTANCE instance_;
    HICON icon_;
};

// Opens the About box modally over `owner`.
void ShowAboutDialog(HINSTANCE instance, HWND owner);

// Turns on the common controls' look for the dialogs.
void InitControls();

}  // namespace swapper_win32
