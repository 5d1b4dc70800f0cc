// Resource ids of Quintrel.exe.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_SWAPPER_DIALOG 102
#define IDR_MAINFRAME 128

// The system-menu entry that opens the About box.
#define IDM_ABOUTBOX 0x0010

#define IDC_THEATRES 1001

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
