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
// dialog is up. Each control is also a child window of the dialog with its
// control id as its identifier: ShowWindow, EnableWindow, SetFocus and
// Get/SetWindowText work on it. Push buttons post WM_COMMAND (id, BN_CLICKED)
// to the dialog. Tests answer it through its real controls once it is up
// (platform/testing/testing.h: OnNextDialog).
#pragma once

#include "platform/types.h"

// Runs the dialog of template `name` (MAKEINTRESOURCE(id)) owned by `owner`
// until its procedure calls EndDialog. WM_INITDIALOG carries `param` in its
// lParam and the first tab-stop control in its wParam; a TRUE answer gives
// that control the focus. The dialog's own WM_PAINT goes to `proc` (a FALSE
// result lets the platform validate the update region). Returns EndDialog's
// result, or -1 when the template does not exist, the dialog cannot be made,
// or it was destroyed (or the program quit) without EndDialog. The focus
// goes back where it was.
int DialogBoxParam(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, LPARAM param);
// Ends the dialog once its procedure returns; `result` is DialogBoxParam's.
// FALSE when hDlg is not a running dialog.
BOOL EndDialog(HWND hDlg, int result);

// The control `id` of the dialog, or 0 when there is none.
HWND GetDlgItem(HWND hDlg, int id);
// SendMessage to control `id`; 0 when there is no such control. Combo
// boxes answer CB_ADDSTRING (lParam: the string; its index, CB_ERR for
// null), CB_SETCURSEL (wParam as a signed index; out of range leaves no
// selection and gives CB_ERR), CB_GETCURSEL (CB_ERR when nothing is
// selected) and CB_GETCOUNT. A combo box's window text is its selection.
LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
// Copies the control's text (cut to max - 1 characters and NUL-terminated);
// its length, or 0 with buf emptied when there is no such control.
int GetDlgItemText(HWND hDlg, int id, char* buf, int max);
void SetDlgItemText(HWND hDlg, int id, const char* text);

// Procedure instances: on this platform a procedure is its own instance.
DLGPROC MakeProcInstance(DLGPROC proc, HINSTANCE instance);
void FreeProcInstance(DLGPROC proc);
