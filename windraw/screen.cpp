// Where the LCD sits in the main window: the LCD area and its margin, the
// scale factors from LCD units to pixels, the point mapping that every
// primitive uses, the two panel-legend fonts, and the renderer's start-up.
#include "windraw/screen.h"

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "platform/gdi.h"
#include "platform/windows.h"
#include "tty/tty.h"
#include "windraw/coords.h"
#include "windraw/fonts.h"
#include "windraw/panel_state.h"

RECT lcdBoarderRect = {0, 0, 0, 0};
RECT lcdRect = {0, 0, 0, 0};
long double HScaleing = 0.0L;
long double VScaleing = 0.0L;
std::int16_t buttonsAreaWidth = 0;
std::int16_t buttonsAreaDepth = 0;
HFONT myBigButtonsHfont = 0;
HFONT mySmallButtonsHfont = 0;
long double FontScaleing = 0.0L;

namespace {

constexpr int kLcdMargin = 5;        // pixels between lcdBoarderRect and lcdRect
constexpr int kPanelWidthPart = 6;   // the panel strip on the right: a sixth of the width
constexpr int kPanelDepthPart = 4;   // the strip at the bottom: a quarter of the height

// translatePoint's formula for one axis: trunc(units * scale + 5), clamped.
// Its one home, used for the table below and for values outside it, so the
// two give the same results to the bit.
std::int16_t mapAxis(long units, long double scale) { return to_coord(units * scale + kLcdMargin); }

// One axis of translatePoint for the units the host sends nearly always
// (the LCD and a wide margin round it), worked out once per factor with
// mapAxis itself: every point of every element is mapped, and the
// extended-precision multiplication and conversion to an integer cost more
// than the rest of a line's recording. Only the renderer's thread maps.
class AxisTable {
 public:
  std::int16_t map(long units, long double scale) {
    const long at = units - kFirst;
    if (at < 0 || at >= kSize) return mapAxis(units, scale);
    if (!made_ || !(scale == scale_)) {
      if (scale != scale) return mapAxis(units, scale);   // not a number: nothing to keep
      make(scale);
    }
    return coord_[at];
  }

 private:
  static constexpr long kFirst = -512;
  static constexpr long kSize = 2048;

  void make(long double scale) {
    for (long i = 0; i < kSize; ++i) coord_[i] = mapAxis(kFirst + i, scale);
    scale_ = scale;
    made_ = true;
  }

  bool made_ = false;
  long double scale_ = 0.0L;
  std::int16_t coord_[kSize] = {};
};

AxisTable across, down;

HFONT remakeFont(HFONT old, const FontRow& row, long double scale, HDC hdc) {
  if (old != 0) DeleteObject(old);
  LOGFONT lf;
  describe_font(row, scale, hdc, &lf);
  return CreateFontIndirect(&lf);
}

}   // namespace

int initWinTextLinesSound() {
  display_mode = 0;
  init_bundles();
  setScaleing();
  return 0;
}

int setScaleing() {
  GetClientRect(myWindow, &lcdBoarderRect);
  const int width = lcdBoarderRect.right - lcdBoarderRect.left;
  const int height = lcdBoarderRect.bottom - lcdBoarderRect.top;
  buttonsAreaWidth = static_cast<std::int16_t>(width / kPanelWidthPart);
  buttonsAreaDepth = static_cast<std::int16_t>(height / kPanelDepthPart);
  if (showButtons != 0) {
    lcdBoarderRect.right = clamp_coord(lcdBoarderRect.right - buttonsAreaWidth);
    lcdBoarderRect.bottom = clamp_coord(lcdBoarderRect.bottom - buttonsAreaDepth);
  }
  lcdRect.left = clamp_coord(lcdBoarderRect.left + kLcdMargin);
  lcdRect.top = clamp_coord(lcdBoarderRect.top + kLcdMargin);
  lcdRect.right = clamp_coord(lcdBoarderRect.right - kLcdMargin);
  lcdRect.bottom = clamp_coord(lcdBoarderRect.bottom - kLcdMargin);

  // A window under 10 pixels gives a factor of zero or below; the mapping
  // copes with that, so it is kept as it is.
  const std::int16_t lcd_width = static_cast<std::int16_t>(lcdRect.right - lcdRect.left);
  const std::int16_t lcd_height = static_cast<std::int16_t>(lcdRect.bottom - lcdRect.top);
  HScaleing = static_cast<long double>(lcd_width) / CGI_LCD_WIDTH;
  VScaleing = static_cast<long double>(lcd_height) / CGI_LCD_HEIGHT;
  FontScaleing = VScaleing < HScaleing ? VScaleing : HScaleing;

  HDC hdc = GetDC(myWindow);
  myBigButtonsHfont = remakeFont(myBigButtonsHfont, bigButtonsFontRow, FontScaleing, hdc);
  mySmallButtonsHfont = remakeFont(mySmallButtonsHfont, smallButtonsFontRow, FontScaleing, hdc);
  if (hdc != 0) ReleaseDC(myWindow, hdc);
  return 0;
}

// Points inside the LCD, and the row one below it (v = 65535), map exactly:
// x = trunc(h * HScaleing + 5), y = trunc((240 - v) * VScaleing + 5). Other
// points are read as the signed numbers the host sends (65535 is -1), so a
// point left of or below the LCD lands left of or below it, one above it
// lands above; the result is clamped to the coordinate range.
int translatePoint(const CGI_Point* lcd_point, POINT* winPoint) {
  if (lcd_point == nullptr || winPoint == nullptr) return 0;
  const long h = static_cast<std::int16_t>(lcd_point->h);
  const long rows_down = CGI_LCD_HEIGHT -
                         static_cast<long>(static_cast<std::int16_t>(lcd_point->v));
  winPoint->x = across.map(h, HScaleing);
  winPoint->y = down.map(rows_down, VScaleing);
  return 0;
}
