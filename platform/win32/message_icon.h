// The message box flag for the icon of each kind of message.
#pragma once

#include <windows.h>

#include "platform/dialog.h"

namespace platform::win32 {

inline UINT MessageIcon(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return MB_ICONWARNING;
    case MessageKind::Error:
        return MB_ICONERROR;
    case MessageKind::Information:
        break;
    }
    return MB_ICONINFORMATION;
}

}  // namespace platform::win32
