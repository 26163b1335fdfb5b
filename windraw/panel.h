// The control panel and the operator input that the main window routes to
// it: the button table and its child windows, layout, lamps and flashing,
// owner drawing, showing and hiding the panel, the touch grid, the key and
// character tables and the panel-button command.
//
// Until the panel is built these entry points are placeholders
// (panel_stub.cpp) that do nothing and answer what their callers need.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Builds the button table; always 0. Called once per window under WM_CREATE.
int initWinbuttonData();
// Creates the hidden child window of every button of the table; always 0.
int createWinButtons(HWND hWnd, HINSTANCE hInstance);
// Lays the buttons out in the strips the LCD leaves free; always 0.
int positionButtons();
// Shows or hides the panel to match showButtons, rescales and lays out;
// TRUE.
BOOL updateShowButtons(HWND hWnd);
// The "&Show buttons" command: flips showButtons and remembers it; FALSE
// when the window has no TTYINFO record.
BOOL toggleShowButtons(HWND hWnd);
// WM_DRAWITEM: 1 when the item was handled, 0 otherwise.
LRESULT drawWinButton(HWND hWnd, const DRAWITEMSTRUCT* lpDrawItem);
// WM_TIMER: steps the flash phase of the flashing lamps; always 0.
int flashLamps(HWND hWnd);

// WM_LBUTTONDOWN at a client point: 0 when the window procedure is to pass
// the message on to default processing as well, 1 when not.
int ProcessMouseDown(HWND hWnd, WPARAM wParam, std::int16_t posx, std::int16_t posy);
// WM_KEYDOWN: the key-down table; always 0.
int processKeyDown(HWND hWnd, WPARAM wVirtKey);
// WM_CHAR: FALSE when nothing was sent (no record, or the port is closed).
BOOL ProcessTTYCharacter(HWND hWnd, BYTE bOut);
// WM_COMMAND from a panel button (the low word of lParam is its window);
// always 0.
int processButtonCommand(HWND hWnd, LPARAM lParam);
