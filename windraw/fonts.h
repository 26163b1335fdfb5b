// How the renderer describes the fonts it makes: the text fonts of the
// host's text bundles and the two panel-legend fonts. A font is a face, a
// pitch and family, and a base size in points that grows with the scale;
// the height asked of the font mapper follows from the size and the
// context's vertical resolution.
//
// The panel fonts and every text font are created from these descriptions,
// so a test that checks a description checks the font that is made.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct FontRow {
  std::int16_t font_font;   // the text bundle's font choice (panel rows: 0)
  const char* face;         // face name asked of the font mapper
  BYTE pitch_and_family;    // FF_ROMAN or FF_MODERN, default pitch
  std::int16_t base_size;   // points at a scale of 1
};

// Largest character height asked for, in pixels: some 15 times what the
// biggest font needs on a 4K screen, and small enough that a 128-character
// text at any scale stays cheap to measure and draw.
inline constexpr int WINDRAW_MAX_FONT_HEIGHT = 1024;

// The panel legends: the larger in a serif face, the smaller in a
// typewriter face, both sized by the smaller scale factor.
extern const FontRow bigButtonsFontRow;
extern const FontRow smallButtonsFontRow;

// The row of the text font table for font_font (the default row for any
// value not in the table).
const FontRow& text_font_row(std::int16_t font_font);

// -MulDiv(trunc(base_size * scale), LOGPIXELSY of hdc, 72) / 2, limited to
// -WINDRAW_MAX_FONT_HEIGHT..WINDRAW_MAX_FONT_HEIGHT (0 asks for the default size).
std::int16_t scaled_font_height(std::int16_t base_size, long double scale, HDC hdc);

// Fills lf for row at scale: the height above, width 0, upright, default
// weight, no italic, underline or strike-out, ANSI, default precisions and
// quality.
void describe_font(const FontRow& row, long double scale, HDC hdc, LOGFONT* lf);
