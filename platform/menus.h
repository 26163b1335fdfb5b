// Menus, accelerators, message boxes, dialogs and the string table.
//
// The resources themselves (menu 300, accelerators 200, strings, dialog
// templates) are data of resources/, handed to the platform through the
// resource tables declared in platform/resource_types.h.
#pragma once

#include "platform/types.h"

HMENU GetMenu(HWND hWnd);
// Returns the previous state, or -1 when the item does not exist.
int EnableMenuItem(HMENU menu, UINT id, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);

HACCEL LoadAccelerators(HINSTANCE instance, const char* name);
// Matches a WM_KEYDOWN (virtual key and shift state) against the table and
// sends WM_COMMAND to hWnd; TRUE when it did.
int TranslateAccelerator(HWND hWnd, HACCEL accel, MSG* msg);

// Modal: runs our own message loop (so serial data keeps being read and
// painted) until the box is answered. Returns IDOK or IDCANCEL.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

int LoadString(HINSTANCE instance, UINT id, char* buf, int max);
HICON LoadIcon(HINSTANCE instance, const char* name);
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);
