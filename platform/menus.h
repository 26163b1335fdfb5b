// Menus, accelerators, message boxes, the string table, icons and bitmaps
// (dialogs are in dialogs.h).
//
// The resources themselves (menu 300, accelerators 200, strings, dialog
// templates, pixel maps of bitmaps and icons) are data of resources/, handed
// to the platform through the resource tables declared in
// platform/resource_types.h.
#pragma once

#include "platform/resource_types.h"
#include "platform/types.h"

HMENU GetMenu(HWND hWnd);
// Returns the previous state, or -1 when the item does not exist.
int EnableMenuItem(HMENU menu, UINT id, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);
// MF_GRAYED | MF_DISABLED | MF_CHECKED bits of an item (by command), or
// (UINT)-1 when the item does not exist.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);

HACCEL LoadAccelerators(HINSTANCE instance, const char* name);
// Matches a WM_KEYDOWN (virtual key and shift state) against the table and
// sends WM_COMMAND to hWnd (high word of lParam 1); TRUE when a row matched.
// A command whose menu item is grayed or disabled is not sent, but the key
// is still taken (TRUE).
int TranslateAccelerator(HWND hWnd, HACCEL accel, MSG* msg);

// Modal: runs our own message loop (so serial data keeps being read and
// painted) until the box is answered, with the owner disabled. Returns IDOK
// or IDCANCEL; closing a box that has a Cancel button counts as Cancel.
// Under the test hooks the box is answered as the test said, once the
// queue has nothing more to do.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Copies string id of the registered table (cut to max - 1 characters and
// NUL-terminated); its length, or 0 with buf emptied when there is none.
int LoadString(HINSTANCE instance, UINT id, char* buf, int max);
// The icon of the registered ICONRESOURCE `name` (MAKEINTRESOURCE): its
// bitmap sampled down to its size. Icons live as long as the program and
// the same id gives the same handle; a window class's hIcon becomes the
// window icon of its windows. 0 when there is no such icon (or its bitmap
// is missing or malformed).
HICON LoadIcon(HINSTANCE instance, const char* name);
// A new GDI bitmap of the registered BITMAPRESOURCE `name`, to select into
// a context from CreateCompatibleDC and copy with BitBlt; DeleteObject frees
// it. 0 when there is no such bitmap or its pixel map is malformed (a row of
// the wrong length, a character outside 0-9 and A-F: said on stderr).
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);
