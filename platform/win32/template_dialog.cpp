#include "platform/win32/template_dialog.h"

namespace platform::win32 {
namespace {

// Centred over the owner if it is on show, else in the work area of the
// screen; never past the work area's edges. The templates give no position:
// the main dialogs would open in the screen's corner, an About box on its
// owner's caption.
void Centre(HWND window) {
    RECT box;
    if (!GetWindowRect(window, &box)) return;
    HWND owner = GetWindow(window, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(
            MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTOPRIMARY),
            &monitor))
        return;
    const RECT area = monitor.rcWork;
    RECT over = area;
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    int x = over.left + (over.right - over.left - width) / 2;
    int y = over.top + (over.bottom - over.top - height) / 2;
    if (x + width > area.right) x = area.right - width;
    if (y + height > area.bottom) y = area.bottom - height;
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

INT_PTR TemplateDialog::RunModal(HWND owner) {
    return DialogBoxParamA(instance_, MAKEINTRESOURCEA(templateId_), owner, Procedure,
                           reinterpret_cast<LPARAM>(this));
}

HWND TemplateDialog::Create(HWND owner) {
    return CreateDialogParamA(instance_, MAKEINTRESOURCEA(templateId_), owner, Procedure,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK TemplateDialog::Procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        reinterpret_cast<TemplateDialog*>(lParam)->window_ = window;
    }
    auto* self = reinterpret_cast<TemplateDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages before WM_INITDIALOG (WM_SETFONT) find no object yet.
    return self == nullptr ? FALSE : self->Handle(message, wParam, lParam);
}

INT_PTR TemplateDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Centre(window_);
        return OnInit() ? TRUE : FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOk();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        }
    }
    INT_PTR result = FALSE;
    return OnMessage(message, wParam, lParam, &result) ? result : FALSE;
}

MainDialog::MainDialog(HINSTANCE instance, int templateId, int iconId, UINT aboutStringId,
                       UINT aboutCommand)
    : TemplateDialog(instance, templateId),
      icon_(LoadIconA(instance, MAKEINTRESOURCEA(iconId))),
      aboutStringId_(aboutStringId),
      aboutCommand_(aboutCommand) {}

bool MainDialog::OnInit() {
    HWND window = Window();
    // A separator and the About entry, if the window has a system menu and
    // the entry a text.
    if (HMENU menu = GetSystemMenu(window, FALSE)) {
        char text[256];
        if (LoadStringA(Instance(), aboutStringId_, text, sizeof text) > 0) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, aboutCommand_, text);
        }
    }
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    return true;
}

bool MainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR* result) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are the system's own.
        if ((wParam & 0xFFF0) != aboutCommand_) return false;
        ShowAbout();
        *result = TRUE;
        return true;
    case WM_PAINT: {
        // Minimised, the window is its icon; otherwise the default painting.
        if (!IsIconic(Window())) return false;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Window(), &paint);
        SendMessageA(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT client;
        GetClientRect(Window(), &client);
        const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, icon_);
        EndPaint(Window(), &paint);
        *result = TRUE;
        return true;
    }
    case WM_QUERYDRAGICON:
        *result = reinterpret_cast<INT_PTR>(icon_);
        return true;
    }
    return false;
}

}  // namespace platform::win32
