// Resource and control ids of ZRV_Iraq.exe: the dialog templates (windres)
// and the portable shell, which addresses the same controls, both include it.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_ZRV_IRAQ_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_BANNER 129

// The system-menu entry that opens the About box.
#define IDM_ABOUTBOX 0x0010
// The system-menu entry that undoes the conversion, and its text.
#define IDM_UNINSTALL 0x0020
#define IDS_UNINSTALL 103

// The standard buttons, for the code that does not include windows.h.
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

#define IDC_INSTALL 1000
// Step n's bar is IDC_PROGRESS1 + n - 1 (BarId in StepContext.h).
#define IDC_PROGRESS1 1001
#define IDC_PROGRESS2 1002
#define IDC_PROGRESS3 1003
#define IDC_PROGRESS4 1004
#define IDC_PROGRESS5 1005
#define IDC_PROGRESS6 1006
#define IDC_PROGRESS7 1007
#define IDC_PROGRESS8 1008
#define IDC_PROGRESS9 1009
#define IDC_PROGRESS10 1010
#define IDC_PROGRESS11 1011
#define IDC_PROGRESS12 1012
#define IDC_LOG 1014
#define IDC_HELP_BUTTON 1016

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
