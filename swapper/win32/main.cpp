// Quintrel.exe: one modal dialog; the program ends when it closes.
#include "swapper/win32/SwapperDialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The manifest selects common controls 6, which give the controls their
    // three-dimensional look; the templates ask for it with DS_3DLOOK.
    swapper_win32::InitControls();
    swapper_win32::SwapperDialog dialog(instance);
    dialog.RunModal(nullptr);
    return 0;
}
