// The icon a message box shows, read from the box itself: MessageBox fills
// the box's one static control of style SS_ICON from its MB_ICON* flag with
// the system's shared icon, which LoadIcon gives this process too.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

inline BOOL CALLBACK FindIconControl(HWND child, LPARAM found) {
    char cls[16] = "";
    if (GetClassNameA(child, cls, sizeof cls) > 0 && lstrcmpiA(cls, "Static") == 0 &&
        (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

// "error", "warning", "information" or "question"; "none" when the box
// shows no icon, "other" for an icon that is none of the four.
inline std::string BoxIcon(HWND box) {
    HWND control = nullptr;
    EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&control));
    // The box itself may not be shown yet: the control's own style says
    // whether it will be.
    if (control == nullptr || (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) == 0) return "none";
    const HICON icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
    if (icon == nullptr) return "none";
    const struct {
        LPCSTR id;
        const char* name;
    } known[] = {{IDI_HAND, "error"},
                 {IDI_EXCLAMATION, "warning"},
                 {IDI_ASTERISK, "information"},
                 {IDI_QUESTION, "question"}};
    for (const auto& k : known)
        if (LoadIconA(nullptr, k.id) == icon) return k.name;
    return "other";
}

}  // namespace testsupport
