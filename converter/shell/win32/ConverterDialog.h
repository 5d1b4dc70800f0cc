// ZRV_Iraq's main window (dialog template 102) and its About box (template
// 100). Both load their templates from the module that holds the resources.
#pragma once

#include <windows.h>

namespace converter_win32 {

class ConverterDialog {
public:
    // Loads the program icon (resource 128) from `instance`.
    explicit ConverterDialog(HINSTANCE instance);
    ConverterDialog(const ConverterDialog&) = delete;
    ConverterDialog& operator=(const ConverterDialog&) = delete;

    // Runs the dialog modally; returns when any button has closed it.
    INT_PTR RunModal(HWND parent);
    // Creates the same dialog modeless, for a caller with its own message
    // loop. The object must outlive the window.
    HWND Create(HWND parent);

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise(HWND window);
    void Install(HWND window);

    HINSTANCE instance_;
    HICON icon_;
};

// Opens the About box modally over `owner`.
void ShowAboutDialog(HINSTANCE instance, HWND owner);

// Turns on the common controls the dialogs use (progress bars).
void InitControls();

}  // namespace converter_win32
