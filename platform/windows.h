// Window classes, the window table, window words, properties, focus,
// timers, and showing, moving and sizing windows.
//
// Every window is backed by a Qt widget with a persistent pixel surface of
// its client size (see paint.h). Client coordinates start at (0, 0).
// Qt input becomes messages: mouse, key and focus events are posted; a
// client resize sends WM_SIZE; the close button posts WM_CLOSE (only
// DestroyWindow closes a window); first show, activation changes and
// restoring from minimised send WM_NCPAINT.
#pragma once

#include "platform/types.h"

ATOM RegisterClass(const WNDCLASS* wc);
// Predefined classes: "BUTTON" (BS_OWNERDRAW sends WM_DRAWITEM to the parent
// and WM_COMMAND on a click). x/y/width/height may be CW_USEDEFAULT. Given
// positions and sizes are device pixels; a top-level window left to the
// default size gets a frame of kDefaultFrameWidth x kDefaultFrameHeight
// logical pixels, so that on a dense screen (or with a scale factor) the
// client area grows with the menu bar and the dialogs.
inline constexpr int kDefaultFrameWidth = 800;
inline constexpr int kDefaultFrameHeight = 600;
HWND CreateWindow(const char* className, const char* title, LONG style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
HWND GetParent(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int cmdShow);
BOOL IsWindowVisible(HWND hWnd);
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
BOOL EnableWindow(HWND hWnd, BOOL enable);
void GetClientRect(HWND hWnd, RECT* rect);   // origin (0, 0)
void GetWindowRect(HWND hWnd, RECT* rect);   // outer frame, screen coordinates
int GetWindowText(HWND hWnd, char* buf, int max);
void SetWindowText(HWND hWnd, const char* text);
// The name a screen reader gives the window. By default a "BUTTON" is named
// by its text with line breaks read as spaces, a dialog control by its text
// without the mnemonic mark; this name, when not empty, is used instead (for
// a window that shows no text). FALSE for no such window.
BOOL SetAccessibleName(HWND hWnd, const char* name);

// Window words hold pointer-sized values; index is a byte offset, 2 bytes a
// word, below the class's cbWndExtra. Out-of-range indices read 0 and write
// nothing.
std::uintptr_t GetWindowWord(HWND hWnd, int index);
std::uintptr_t SetWindowWord(HWND hWnd, int index, std::uintptr_t value);

// Properties by name or by integer atom (MAKEINTATOM).
BOOL SetProp(HWND hWnd, const char* name, std::uintptr_t value);
std::uintptr_t GetProp(HWND hWnd, const char* name);
std::uintptr_t RemoveProp(HWND hWnd, const char* name);

HWND SetFocus(HWND hWnd);
HWND GetFocus();

// WM_TIMER to hWnd every `ms` milliseconds (proc is not supported: pass null).
UINT SetTimer(HWND hWnd, UINT id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND hWnd, UINT id);
