// Modal dialogs built from the templates of the resource tables, and the
// calls a dialog procedure makes on its controls.
//
// A dialog is a real desktop dialog: its controls are Qt widgets (labels,
// group box, combo box, push buttons) placed by converting the template's
// dialog units with the dialog font's average character size. Tab moves
// between controls, Enter presses the default button, Escape and the title
// bar's close button send WM_COMMAND IDCANCEL, and every control carries its
// text as its accessible name. The dialog procedure still receives
// WM_INITDIALOG, WM_PAINT, WM_COMMAND and WM_DESTROY through our queue.
//
// DialogBoxParam runs our own modal loop, as MessageBox does, with the owner
// disabled, so the owner keeps receiving, painting and flashing while the
// dialog is up.
#pragma once

#include "platform/types.h"

// Runs the dialog of template `name` (MAKEINTRESOURCE(id)) owned by `owner`
// until its procedure calls EndDialog. WM_INITDIALOG carries `param` in its
// lParam; the dialog's own WM_PAINT goes to `proc` (a FALSE result lets the
// platform validate the update region). Returns EndDialog's result, or -1
// when the template does not exist or the dialog cannot be made.
int DialogBoxParam(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc,
                   LPARAM param);
// Ends the dialog once its procedure returns; `result` is DialogBoxParam's.
// FALSE when hDlg is not a running dialog.
BOOL EndDialog(HWND hDlg, int result);

// The control `id` of the dialog, or 0 when there is none.
HWND GetDlgItem(HWND hDlg, int id);
// SendMessage to control `id`; 0 when there is no such control. Combo
// boxes answer CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL and CB_GETCOUNT.
LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
// Copies the control's text (cut to max - 1 characters and NUL-terminated);
// its length, or 0 with buf emptied when there is no such control.
int GetDlgItemText(HWND hDlg, int id, char* buf, int max);
void SetDlgItemText(HWND hDlg, int id, const char* text);

// Procedure instances: on this platform a procedure is its own instance.
DLGPROC MakeProcInstance(DLGPROC proc, HINSTANCE instance);
void FreeProcInstance(DLGPROC proc);
