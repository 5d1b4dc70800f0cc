#include "swapper/win32/SwapperDialog.h"
#include "swapper/win32/resource.h"

namespace swapper_win32 {

// The About box has no code of its own: its buttons close it.
void ShowAboutDialog(HINSTANCE instance, HWND owner) {
    platform::win32::TemplateDialog(instance, IDD_ABOUTBOX).RunModal(owner);
}

}  // namespace swapper_win32
