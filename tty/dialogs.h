// The menu's two dialogs and the commands that run them: Select Port...
// (command 259) with the Port Settings dialog, template 101, and About
// (command 260), template 100.
//
// The Port Settings dialog finds the connection record through a property
// of the dialog window (atom 0x100), set from WM_INITDIALOG's lParam; every
// handler that finds no record there returns FALSE and changes nothing.
#pragma once

#include "platform/types.h"

inline constexpr unsigned TTY_DLG_PROP_ATOM = 0x100;   // the TTYINFO pointer's property
inline constexpr int TTY_DLG_TEXT_SIZE = 81;           // texts read from and set into controls

extern HINSTANCE ghInst;   // the program's instance, for its resources

// Runs the dialog of template lpszTemplate modally with a procedure instance
// of lpDlgProc; the dialog's result is not used.
void GoModalDialogBoxParam(HINSTANCE hInstance, const char* lpszTemplate, HWND hWnd,
                           DLGPROC lpDlgProc, LPARAM lParam);

// Port Settings: fills the combo box with COM1 .. COMn (n: the platform's
// highest port) and selects bPort; OK stores the selection + 1 in bPort
// and as "Port" in the settings file (port 0 when nothing was selected).
BOOL SettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL SettingsDlgInit(HWND hDlg);
BOOL SettingsDlgTerm(HWND hDlg);

// About: the system version, the program's version, the notice line, the
// mode, free memory and system resources, and bitmap 500. Only OK ends it.
BOOL AboutDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Select Port...: closes the port, runs Port Settings, opens the port again
// ("Settings failed!" when the reopened port refuses the line settings).
// FALSE when the window has no record.
BOOL SelectPortCommand(HWND hWnd);
// About: runs the About box. TRUE.
BOOL AboutCommand(HWND hWnd);
