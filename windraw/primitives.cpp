// The drawing operations of a replay: lines, filled and inverted
// rectangles, the clear, and the clip window (set, reset, save, restore),
// all drawn into the paint context myDC in black and white.
//
// Index: colours | line | rectangles | clear | clip window
#include "windraw/primitives.h"

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "platform/gdi.h"
#include "tty/tty.h"
#include "windraw/coords.h"
#include "windraw/screen.h"

RECT lcdClipRect = {0, 0, 0, 0};
RECT oldLcdClipRect = {0, 0, 0, 0};

namespace {

constexpr std::int16_t kInkColour = 1;   // colour index of ink; all others are background
constexpr std::uint16_t kClipMaxH = CGI_LCD_WIDTH;        // the clip window's right edge at most...
constexpr std::uint16_t kClipMaxV = CGI_LCD_HEIGHT - 1;   // ...and its top edge at most the top LCD row
// Widest pen made, in pixels: wider than any screen, so a pen that covers
// the window still does, while the platform never strokes an absurd shape.
constexpr int kMaxPenWidth = 4096;

// Indices come from the dispatcher, which keeps them in 0..19; a bad one
// falls back to bundle 0 rather than reading outside a table.
int bundleRow(std::int16_t index) { return index >= 0 && index < CGI_BUNDLES ? index : 0; }

// ---------------------------------------------------------------- colours
// Ink is black on the normal white LCD, white in reverse video.
struct ColourRule {
  COLORREF colour;   // pen colour
  int stock_brush;   // brush of the same colour
};
//                                   normal video                      reverse video
constexpr ColourRule kColours[2][2] = {
    /* background */ {{RGB(255, 255, 255), WHITE_BRUSH}, {RGB(0, 0, 0), BLACK_BRUSH}},
    /* ink        */ {{RGB(0, 0, 0), BLACK_BRUSH}, {RGB(255, 255, 255), WHITE_BRUSH}},
};

const ColourRule& colourFor(std::int16_t colr_ind) {
  return kColours[colr_ind == kInkColour ? 1 : 0][display_mode != 0 ? 1 : 0];
}

HBRUSH brushFor(std::int16_t colr_ind) {
  return GetStockObject(colourFor(colr_ind).stock_brush);
}

POINT map(CGI_Point p) {
  POINT w;
  translatePoint(&p, &w);
  return w;
}

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The window rectangle of an area element, right and bottom edges out: a
// rectangle given by one point covers one LCD unit each way, so the bottom
// row and the right column go one unit further (in 16-bit unsigned terms,
// v 0 becomes 65535, the row below the LCD).
RECT areaRect(CGI_Point bl_pt, CGI_Point tr_pt) {
  bl_pt.v = static_cast<std::uint16_t>(bl_pt.v - 1);
  tr_pt.h = static_cast<std::uint16_t>(tr_pt.h + 1);
  const POINT bl = map(bl_pt);
  const POINT tr = map(tr_pt);
  return RECT{bl.x, tr.y, tr.x, bl.y};
}

}  // namespace

// ------------------------------------------------------------------- line
int draw_line(CGI_Point start, CGI_Point end) {
  if (myDC == 0) return 0;
  const Gline_bundle& bundle = linebun[bundleRow(line_index)];
  int width = trunc_clamped(bundle.width * HScaleing, 0, kMaxPenWidth);
  if (width < 1) width = 1;
  HPEN pen = CreatePen(PS_SOLID, width, colourFor(bundle.colr_ind).colour);
  if (pen == 0) return 0;
  HGDIOBJ kept = SelectObject(myDC, pen);
  if (kept != 0) {
    const POINT from = map(start);
    const POINT to = map(end);
    MoveTo(myDC, from.x, from.y);
    LineTo(myDC, to.x, to.y);
    SelectObject(myDC, kept);
  }
  DeleteObject(pen);
  return 0;
}

// ------------------------------------------------------------- rectangles
// A rectangle whose edges cross (only points outside the LCD or a window
// too small for the LCD give one) covers nothing.
int fill_rect(CGI_Point bl_pt, CGI_Point tr_pt) {
  if (myDC == 0) return 0;
  const RECT r = areaRect(bl_pt, tr_pt);
  if (isEmpty(r)) return 0;
  FillRect(myDC, &r, brushFor(fillbun[bundleRow(fill_index)].colr_ind));
  return 0;
}

int invert_rect(CGI_Point bl_pt, CGI_Point tr_pt) {
  if (myDC == 0) return 0;
  const RECT r = areaRect(bl_pt, tr_pt);
  if (isEmpty(r)) return 0;
  InvertRect(myDC, &r);
  return 0;
}

// ------------------------------------------------------------------ clear
// The whole area with its margin, outlined by the context's own pen: every
// primitive puts its pen back, so that is the default one-pixel black pen,
// and the clear leaves a black frame on the outermost pixels.
int clear_screen(std::int16_t state) {
  if (myDC == 0) return 0;
  HGDIOBJ kept = SelectObject(myDC, brushFor(state));
  if (kept == 0) return 0;
  Rectangle(myDC, lcdBoarderRect.left, lcdBoarderRect.top, lcdBoarderRect.right,
            lcdBoarderRect.bottom);
  SelectObject(myDC, kept);
  return 0;
}

// ------------------------------------------------------------ clip window
int init_window() {
  lcdClipRect = lcdRect;
  return 0;
}

// The box is clamped to the top LCD row and one unit beyond the right edge.
// A box that lies wholly beyond that (its bottom-left corner past the clamp)
// meets the LCD nowhere: it becomes an empty clip window, which draws
// nothing until the next set or restore, and an empty text rectangle.
int set_window(CGI_Point bl_pt, CGI_Point tr_pt) {
  if (myDC == 0) return 0;
  if (bl_pt.h > tr_pt.h) {
    const std::uint16_t h = bl_pt.h;
    bl_pt.h = tr_pt.h;
    tr_pt.h = h;
  }
  if (bl_pt.v > tr_pt.v) {
    const std::uint16_t v = bl_pt.v;
    bl_pt.v = tr_pt.v;
    tr_pt.v = v;
  }
  if (tr_pt.h > kClipMaxH) tr_pt.h = kClipMaxH;
  if (tr_pt.v > kClipMaxV) tr_pt.v = kClipMaxV;
  const POINT bl = map(bl_pt);
  const POINT tr = map(CGI_Point{static_cast<std::uint16_t>(tr_pt.h + 1), tr_pt.v});
  RECT clip = {bl.x, tr.y, tr.x, bl.y};
  if (isEmpty(clip)) clip = RECT{0, 0, 0, 0};
  HRGN region = CreateRectRgnIndirect(&clip);
  if (region == 0) return 0;
  SelectClipRgn(myDC, region);
  DeleteObject(region);
  lcdClipRect = clip;
  return 0;
}

int save_window() {
  if (myDC == 0) return 0;
  GetClipBox(myDC, &oldLcdClipRect);
  return 0;
}

int restore_window() {
  if (myDC == 0) return 0;
  HRGN region = CreateRectRgnIndirect(&oldLcdClipRect);
  if (region == 0) return 0;
  SelectClipRgn(myDC, region);
  DeleteObject(region);
  return 0;
}
