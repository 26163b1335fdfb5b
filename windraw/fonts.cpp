// The text font table and the rule that turns a base size and a scale into
// the font mapper's height.
#include "windraw/fonts.h"

#include <cstring>

#include "platform/gdi.h"
#include "windraw/coords.h"

namespace {

constexpr int kPointsPerInch = 72;
// A point size beyond this already asks for more than WINDRAW_MAX_FONT_HEIGHT pixels
// at any sensible resolution; the limit keeps MulDiv's product small.
constexpr int kMaxPointSize = 32767 / 2;

// font_font   face               pitch and family  base size
constexpr FontRow kTextFonts[] = {
    {1, "Times New Roman", FF_ROMAN | DEFAULT_PITCH, 18},
    {2, "Times New Roman", FF_ROMAN | DEFAULT_PITCH, 24},
    {3, "Courier New", FF_MODERN | DEFAULT_PITCH, 10},
    {4, "Courier New", FF_MODERN | DEFAULT_PITCH, 12},
    {5, "Courier New", FF_MODERN | DEFAULT_PITCH, 18},
};
// Any other font_font, including the start-up value 0.
constexpr FontRow kDefaultTextFont = {0, "Times New Roman", FF_ROMAN | DEFAULT_PITCH, 12};

}   // namespace

const FontRow bigButtonsFontRow = {0, "Times New Roman", FF_ROMAN | DEFAULT_PITCH, 12};
const FontRow smallButtonsFontRow = {0, "Courier New", FF_MODERN | DEFAULT_PITCH, 8};

const FontRow& text_font_row(std::int16_t font_font) {
  for (const FontRow& row : kTextFonts) {
    if (row.font_font == font_font) return row;
  }
  return kDefaultTextFont;
}

std::int16_t scaled_font_height(std::int16_t base_size, long double scale, HDC hdc) {
  int size = trunc_clamped(base_size * scale, -kMaxPointSize, kMaxPointSize);
  int height = -MulDiv(size, GetDeviceCaps(hdc, LOGPIXELSY), kPointsPerInch) / 2;
  if (height < -WINDRAW_MAX_FONT_HEIGHT) height = -WINDRAW_MAX_FONT_HEIGHT;
  if (height > WINDRAW_MAX_FONT_HEIGHT) height = WINDRAW_MAX_FONT_HEIGHT;
  return static_cast<std::int16_t>(height);
}

void describe_font(const FontRow& row, long double scale, HDC hdc, LOGFONT* lf) {
  std::memset(lf, 0, sizeof *lf);
  lf->lfHeight = scaled_font_height(row.base_size, scale, hdc);
  lf->lfCharSet = ANSI_CHARSET;
  lf->lfPitchAndFamily = row.pitch_and_family;
  std::strncpy(lf->lfFaceName, row.face, LF_FACESIZE - 1);
}
