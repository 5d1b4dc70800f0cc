// What the two programs' main dialogs share: the About entry of the system
// menu, the window icon, and the icon drawn while minimised.
#pragma once

#include <windows.h>

namespace platform::win32 {

// Appends a separator and the entry `commandId` with string `stringId` to the
// window's system menu, if it has one and the string is not empty.
void AddAboutEntry(HWND window, HINSTANCE instance, UINT stringId, UINT commandId);

// Sets `icon` as the window's large and small icon.
void SetDialogIcon(HWND window, HICON icon);

// While minimised: erases the icon background, draws `icon` centred and
// returns true. Otherwise false, leaving painting to the default handling.
bool PaintIconIfMinimised(HWND window, HICON icon);

}  // namespace platform::win32
