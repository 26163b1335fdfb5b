// Private to the window, dialog and test files of the platform: the
// running dialogs, the predefined dialog and control classes, and how the
// window code tells a control that its text changed.
#pragma once

#include <QFont>
#include <QPointer>

#include <string>

#include "platform/resource_types.h"
#include "platform/window/window_impl.h"

class QWidget;

// Class names of the dialog frame and of every dialog control (predefined,
// like "BUTTON"; a program never names them).
inline constexpr const char* kDialogClass = "#DIALOG";
inline constexpr const char* kDialogItemClass = "#DLGITEM";

LRESULT platform_dialog_proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT platform_control_proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A dialog between DialogBoxParam's start and its return.
struct RunningDialog {
  HWND hwnd = 0;
  HWND owner = 0;
  DLGPROC proc = nullptr;
  const DIALOGRESOURCE* tmpl = nullptr;
  QFont font;           // the template's font, set on every control
  int baseX = 1;        // dialog base units in logical pixels: average
  int baseY = 1;        // character width and height of `font`
  bool ended = false;   // EndDialog was called
  bool done = false;    // the modal loop is to stop (ended or destroyed)
  int result = -1;
};

// The running dialog of hDlg, or null.
RunningDialog* platform_running_dialog(HWND hDlg);
// Whether the window is the frame of a running dialog.
bool platform_is_dialog(HWND hWnd);
// The innermost running dialog, or null.
RunningDialog* platform_top_dialog();

// Enters a child window of `parent` whose Qt widget is `widget` (a real Qt
// control, owned by the window from now on), of the dialog control class.
// Sends no WM_CREATE. 0 when no handle is free (the widget is deleted).
HWND platform_create_control_window(HWND parent, UINT id, LONG style, const char* text,
                                    QWidget* widget, int kind);
// Builds the controls of a template in the dialog (dialog_controls.cpp);
// the first control that takes the focus, or 0.
HWND platform_build_controls(RunningDialog* dialog);
// The window text of a control changed: its widget shows it.
void platform_control_text_changed(PlatformWindow* w);
// The default push button of a dialog, or 0.
HWND platform_default_button(HWND hDlg);
// Presses a push button control as the keyboard would (Enter).
void platform_press_button(HWND hCtl);

// A control text as shown: "&" marks dropped, "&&" as "&".
QString platform_without_mnemonic(const QString& text);

// The window's accessible name follows its text (or SetAccessibleName).
void platform_update_accessible_name(PlatformWindow* w);
// Called by DestroyWindow: dialogs owned by this window are destroyed too.
void platform_owner_destroyed(HWND owner);
