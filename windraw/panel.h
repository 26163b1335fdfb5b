// The control panel and the clicks the main window routes to it: the button
// table's child windows, their layout, owner drawing, showing and hiding the
// panel, the touch grid over the LCD and the panel-button command. The
// table itself is in panel_table.h, the lamps in lamps.h.
//
// Everything here runs on the window thread from the main window's message
// handlers; myWindow (tty.h) is the window they lay out and report through.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Builds the button table (panel_table.h); always 0. Called once per
// window under WM_CREATE, before the buttons exist.
int initWinbuttonData();
// Creates the hidden owner-drawn child window of every table entry, at a
// provisional place; an entry whose creation fails keeps bd_hWnd 0 and is
// skipped from then on. Always 0.
int createWinButtons(HWND hWnd, HINSTANCE hInstance);
// Lays every button out in the strips the LCD leaves free in myWindow's
// client area and invalidates it with erasing; with the panel hidden it
// moves nothing and invalidates nothing. Call it right after setScaleing
// has measured the same client area. Always 0.
int positionButtons();
// Makes the panel match showButtons: the menu check mark, the buttons shown
// or hidden, the rescale and layout, a rewind of the display list and an
// erasing invalidation of the whole client area. TRUE.
BOOL updateShowButtons(HWND hWnd);
// The "&Show buttons" command: flips showButtons, writes it as
// "ShowButtons" to the settings file (the result is not looked at) and
// updates the panel; FALSE, with nothing changed, when the window has no
// TTYINFO record.
BOOL toggleShowButtons(HWND hWnd);
// WM_DRAWITEM: draws the item's entry whole (ODA_DRAWENTIRE, ODA_FOCUS) or
// inverts it (ODA_SELECT) and returns 1; an item not in the table is
// answered 1 with nothing drawn; any other action 0.
LRESULT drawWinButton(HWND hWnd, const DRAWITEMSTRUCT* lpDrawItem);

// WM_LBUTTONDOWN at a client point. A click inside lcdRect reports its
// touch switch (1..60, row-major from the top left; row 3 may report a
// neighbour too) and returns 0, so that default processing runs as well; a
// click in the last pixel rows or columns, where the grid computes row 6 or
// column 10, reports nothing and returns 1. A click outside lcdRect reports
// nothing and returns 0.
int ProcessMouseDown(HWND hWnd, WPARAM wParam, std::int16_t posx, std::int16_t posy);
// WM_COMMAND from a control (the low word of lParam is its window): the
// panel button's switch pressed and released; nothing for a control not in
// the table. Always 0.
int processButtonCommand(HWND hWnd, LPARAM lParam);
