// The message queue: one queue for the process, one message at a time.
//
// GetMessage returns posted messages first in, first out (input included);
// when nothing is posted, WM_PAINT for a window whose update region is not
// empty; then WM_TIMER for a timer that has come due (one per timer, never
// piled up). Only when none of these waits does it block inside Qt's event
// loop. PeekMessage with PM_NOREMOVE answers the same question; when the
// answer would be no it first waits for the next event of any kind (input,
// a timer, serial data), so a loop that polls it never spins the processor.
#pragma once

#include "platform/types.h"

// Returns 0 for WM_QUIT, else nonzero. hWnd, first and last are filters
// (0, 0, 0: everything).
BOOL GetMessage(MSG* msg, HWND hWnd, UINT first, UINT last);
// Nonzero when a message waits; with PM_REMOVE it is taken off the queue.
BOOL PeekMessage(MSG* msg, HWND hWnd, UINT first, UINT last, UINT flags);
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, nested if need be; 0 for a dead window.
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DispatchMessage(const MSG* msg);
// Posts WM_CHAR (WM_SYSCHAR after WM_SYSKEYDOWN) after a key-down whose key
// produced a character on the original system: the Windows-1252 byte of a
// printable character the layout typed, Enter 0x0D, Backspace 0x08, Tab
// 0x09, Escape 0x1B, Ctrl+letter 0x01..0x1A, Ctrl+@ [ \ ] ^ _ 0x00 and
// 0x1B..0x1F. The Delete key gives none. TRUE when it posted one.
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
// Defaults the system relies on: WM_CLOSE destroys the window, WM_ERASEBKGND
// fills with the class brush, WM_NCPAINT returns (Qt draws the frame). The
// Menu key's release (VK_APPS) sends WM_CONTEXTMENU, which a child passes
// to its parent; it and a right click open the picture menu (picture.h).
LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// State of VK_SHIFT, VK_CONTROL or VK_MENU when the message being handled
// was made: negative (high bit set) while the key was down, else 0. Other
// keys read 0.
std::int16_t GetKeyState(int vk);
