// Text output of the host's text elements, drawn into myDC during a paint.
//
// The current text bundle chooses the font (its font_font row in the font
// table, sized by VScaleing) and the alignment; the text clips itself to
// lcdClipRect and leaves the current position after its last character, so
// a text at the pen point (65535, 65535) continues where the last one
// ended. The font is made and deleted within the call.
#pragma once

#include <cstdint>

// Draws string (NUL-terminated; at most CGI_MAX_STRING characters are read)
// at pen_point, moved by the bundle's vertical alignment (0 and 1: the cell
// bottom a cell height above the point; 2: half a cell height below it,
// which centres the cells on it; other values: the cell bottom at the
// point) and, for text paths 0 and 1, its horizontal one (2: ends at the
// point; 1: centred; others: starts there). path is not used: the text path
// always comes from the bundle. When the context's mapping mode is not
// MM_TEXT it writes "Mapping mode must be MM_TEXT" at (100, 100) instead.
// Returns 0; outside a paint, for a null string, or when the font cannot
// be made or selected it draws nothing and the current position stays.
int draw_string(const unsigned char* string, std::int16_t path);
