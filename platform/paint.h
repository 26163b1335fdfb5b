// Update regions and painting over persistent surfaces.
//
// Each window keeps its pixels between paints: what a paint does not draw
// over stays on screen. InvalidateRect grows the update region; BeginPaint
// takes the region over into a fresh device context clipped to it (erased
// first with the class brush when asked), so what is invalidated while a
// paint runs is painted next time; EndPaint shows what was drawn.
#pragma once

#include "platform/types.h"

// rect null: the whole client area.
void InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hWnd, const RECT* rect);
// FALSE when the update region is empty; rect may be null.
BOOL GetUpdateRect(HWND hWnd, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the update region is not empty.
void UpdateWindow(HWND hWnd);
// Fresh context: no clip region beyond the update region, current position
// (0, 0), black one-pixel pen, white brush, system font, opaque background,
// MM_TEXT. Returns 0 for a dead window.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps);
void EndPaint(HWND hWnd, const PAINTSTRUCT* ps);
