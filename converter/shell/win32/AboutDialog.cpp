#include "converter/shell/AboutText.h"
#include "converter/shell/StepContext.h"
#include "converter/shell/win32/ConverterDialog.h"
#include "converter/shell/win32/WindowDialog.h"
#include "converter/shell/resource.h"

namespace converter_win32 {
namespace {

INT_PTR CALLBACK AboutProcedure(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        WindowDialog dialog(window);
        for (const char* line : kAboutListLines) StepLog(&dialog, IDC_LOG, "%s", line);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

void ShowAboutDialog(HINSTANCE instance, HWND owner) {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ABOUTBOX), owner, AboutProcedure, 0);
}

}  // namespace converter_win32
