// Text of the host's text elements: the current text bundle picks the font,
// the vertical scale sizes it, the bundle's alignment places it at the pen
// point (or it continues where the last drawing ended), and it clips itself
// to lcdClipRect.
#include "windraw/text.h"

#include <cstring>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "platform/gdi.h"
#include "tty/tty.h"
#include "windraw/coords.h"
#include "windraw/fonts.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

namespace {

constexpr std::uint16_t kContinue = 65535;   // pen point (65535, 65535): go on from here
constexpr int kMessageX = 100;               // where the mapping-mode complaint goes
constexpr int kMessageY = 100;
constexpr char kMappingModeMessage[] = "Mapping mode must be MM_TEXT";

// Moves of the reference point, as a multiple of the measured extent:
// offset = sign * (extent / divisor), the halving truncated.
struct Alignment {
  std::int16_t value;   // the bundle's align_vert or align_hor
  int sign;
  int divisor;
};

// align_vert: 0 and 1 put the cells one cell height above the point, 2
// centres them on it; any other value (the start-up 3) leaves the bottom
// of the cells at the point.
constexpr Alignment kVertical[] = {
    {0, -1, 1},
    {1, -1, 1},
    {2, +1, 2},
};
// align_hor, for the text paths 0 and 1: 2 ends the text at the point, 1
// centres it; any other value starts it there.
constexpr Alignment kHorizontal[] = {
    {2, -1, 1},
    {1, -1, 2},
};

template <std::size_t N>
long offsetFor(const Alignment (&table)[N], std::int16_t value, std::uint16_t extent) {
  for (const Alignment& row : table) {
    if (row.value == value) return row.sign * static_cast<long>(extent / row.divisor);
  }
  return 0;
}

bool alignsHorizontally(std::int16_t text_path) { return text_path == 0 || text_path == 1; }

}   // namespace

// path is not used: the text path always comes from the current bundle.
int draw_string(const unsigned char* string, std::int16_t /*path*/) {
  if (myDC == 0 || string == nullptr) return 0;
  const Gtext_bundle& bundle =
      textbun[text_index >= 0 && text_index < CGI_BUNDLES ? text_index : 0];
  const char* text = reinterpret_cast<const char*>(string);
  const int count = static_cast<int>(strnlen(text, CGI_MAX_STRING));

  if (GetMapMode(myDC) != MM_TEXT) {
    TextOut(myDC, kMessageX, kMessageY, kMappingModeMessage,
            static_cast<int>(sizeof kMappingModeMessage - 1));
    return 0;
  }

  LOGFONT lf;
  describe_font(text_font_row(bundle.font_font), VScaleing, myDC, &lf);
  HFONT font = CreateFontIndirect(&lf);
  if (font == 0) return 0;
  HGDIOBJ kept = SelectObject(myDC, font);
  if (kept == 0) {
    DeleteObject(font);
    return 0;
  }
  SetTextAlign(myDC, TA_BOTTOM | TA_LEFT | TA_UPDATECP);

  if (pen_point.h != kContinue || pen_point.v != kContinue) {
    POINT at;
    translatePoint(&pen_point, &at);
    const DWORD extent = GetTextExtent(myDC, text, count);
    const std::uint16_t width = LOWORD(extent);
    const std::uint16_t height = HIWORD(extent);
    long x = at.x;
    long y = at.y + offsetFor(kVertical, bundle.align_vert, height);
    if (alignsHorizontally(bundle.text_path)) x += offsetFor(kHorizontal, bundle.align_hor, width);
    MoveTo(myDC, clamp_coord(x), clamp_coord(y));
  }
  // With TA_UPDATECP the text starts at the current position, not at (0, 0).
  ExtTextOut(myDC, 0, 0, ETO_CLIPPED, &lcdClipRect, text, static_cast<UINT>(count), nullptr);

  SelectObject(myDC, kept);
  DeleteObject(font);
  return 0;
}
