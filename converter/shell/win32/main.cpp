// ZRV_Iraq.exe: one modal dialog; the program ends when it closes.
#include "converter/shell/win32/ConverterDialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The manifest selects common controls 6, which give the controls their
    // three-dimensional look; the templates ask for it with DS_3DLOOK.
    converter_win32::InitControls();
    converter_win32::ConverterDialog dialog(instance);
    dialog.RunModal(nullptr);
    return 0;
}
