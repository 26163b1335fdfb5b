// Screen geometry and scaling: where the LCD sits in the main window, the
// scale factors from LCD units to pixels, and the point mapping every
// primitive uses.
//
// The LCD fills the client area of myWindow less the panel's two strips
// while the panel is shown (a sixth of the width on the right, a quarter of
// the height at the bottom), with a 5-pixel margin all round. Its 320 x 240
// units (CGI_LCD_WIDTH x CGI_LCD_HEIGHT) scale independently across and up,
// in 80-bit extended precision; results are truncated toward zero and
// clamped to the renderer's coordinate range (windraw/coords.h).
#pragma once

#include <cstdint>

#include "cgiin/cgi_types.h"
#include "platform/types.h"

extern RECT lcdBoarderRect;             // LCD with its 5-pixel margin; left and top 0
extern RECT lcdRect;                    // lcdBoarderRect inset by 5: where LCD points map
extern long double HScaleing;           // pixels per LCD unit, horizontally
extern long double VScaleing;           // pixels per LCD unit, vertically
extern std::int16_t buttonsAreaWidth;   // client width / 6
extern std::int16_t buttonsAreaDepth;   // client height / 4
extern HFONT myBigButtonsHfont;         // "Times New Roman" panel legends, 0 when none
extern HFONT mySmallButtonsHfont;       // "Courier New" panel legends, 0 when none

// The renderer at start-up: normal video (display_mode 0), the bundle
// tables at their defaults, then setScaleing. Returns 0.
int initWinTextLinesSound();

// Recomputes everything above from myWindow's client size and showButtons.
// A window under 10 pixels across or up gives a factor of zero or below,
// which the mapping copes with. The two panel fonts are made anew at the
// smaller factor (the old ones deleted first); one that cannot be made is
// 0. Returns 0.
int setScaleing();

// The window point of an LCD point: x = trunc(h * HScaleing + 5),
// y = trunc((240 - v) * VScaleing + 5). Coordinates are read as the signed
// 16-bit numbers the host sends (65535 is -1, the row below the LCD), so a
// point outside the LCD lands outside it on the same side; the result is
// clamped to -16384..16383. Returns 0; with a null argument nothing is
// written.
int translatePoint(const CGI_Point* lcd_point, POINT* winPoint);

// ---------------------------------------------------------------------------
// Private to the renderer, visible for tests.
extern long double FontScaleing;   // the smaller factor, which sizes the panel fonts
