/*
 * Helpers for a dialog's system menu, icons and minimised painting that work on the handles passed
 * in and keep none of them.
 */
#include "platform/win32/dialog_frame.h"

namespace platform::win32 {

void AddAboutEntry(HWND window, HINSTANCE instance, UINT stringId, UINT commandId) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu == nullptr) return;
    char text[256];
    // The string is loaded before anything is appended, so a missing one leaves no lone separator
    // in the menu.
    if (LoadStringA(instance, stringId, text, sizeof text) > 0) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, commandId, text);
    }
}

void SetDialogIcon(HWND window, HICON icon) {
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

bool PaintIconIfMinimised(HWND window, HICON icon) {
    if (!IsIconic(window)) return false;
    PAINTSTRUCT paint;
    // BeginPaint also marks the window as painted, so this belongs in the handling of WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    SendMessageA(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(window, &client);
    // Half the free space, rounded up: a client width of 101 and an icon of 32 give (69 + 1) / 2 =
    // 35.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon);
    EndPaint(window, &paint);
    return true;
}

}  // namespace platform::win32
