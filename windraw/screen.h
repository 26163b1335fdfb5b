// Screen geometry and scaling: where the LCD sits in the main window, the
// scale factors from LCD units to pixels, and the point mapping every
// primitive uses.
#pragma once

#include <cstdint>

#include "cgiin/cgi_types.h"
#include "platform/types.h"

extern RECT lcdBoarderRect;   // LCD with its 5-pixel margin; left and top 0
extern RECT lcdRect;          // lcdBoarderRect inset by 5: where LCD points map
extern long double HScaleing;   // pixels per LCD unit, horizontally
extern long double VScaleing;   // pixels per LCD unit, vertically
extern std::int16_t buttonsAreaWidth;   // client width / 6
extern std::int16_t buttonsAreaDepth;   // client height / 4
extern HFONT myBigButtonsHfont;     // "Times New Roman" panel legends, 0 when none
extern HFONT mySmallButtonsHfont;   // "Courier New" panel legends, 0 when none

int initWinTextLinesSound();
int setScaleing();
int translatePoint(const CGI_Point* lcd_point, POINT* winPoint);

// ---------------------------------------------------------------------------
// Private to the renderer, visible for tests.
extern long double FontScaleing;   // the smaller factor, which sizes the panel fonts
