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

// The host's clip window, in LCD terms so that it holds at any scale: the
// corners as set_window ordered and clamped them. It lasts from one paint
// to the next, until the next set, restore or clear.
struct HostClip {
  bool set = false;   // false: no clip window, nothing but the paint's own area limits
  CGI_Point bl{};
  CGI_Point tr{};
};
HostClip g_clip;        // the clip window now
HostClip g_savedClip;   // the one save_window kept
// Where the last line or text of the paint before left the current
// position (window pixels): text continued in the next paint starts there.
POINT g_penAt = {0, 0};

constexpr std::int16_t kInkColour = 1;   // colour index of ink; all others are background
constexpr std::uint16_t kClipMaxH = CGI_LCD_WIDTH;   // the clip window's right edge at most...
constexpr std::uint16_t kClipMaxV = CGI_LCD_HEIGHT -
                                    1;   // ...and its top edge at most the top LCD row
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

HBRUSH brushFor(std::int16_t colr_ind) { return GetStockObject(colourFor(colr_ind).stock_brush); }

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

// The window rectangle of a clip window: right edge one unit further, the
// bottom edge not moved down (unlike an area's); empty where the box meets
// the LCD nowhere.
RECT clipRectOf(const HostClip& c) {
  const POINT bl = map(c.bl);
  const POINT tr = map(CGI_Point{static_cast<std::uint16_t>(c.tr.h + 1), c.tr.v});
  const RECT clip = {bl.x, tr.y, tr.x, bl.y};
  return isEmpty(clip) ? RECT{0, 0, 0, 0} : clip;
}

// Makes the host's clip window myDC's clip region (none: no clip region).
void applyClip(const HostClip& c) {
  if (!c.set) {
    SelectClipRgn(myDC, 0);
    return;
  }
  const RECT clip = clipRectOf(c);
  HRGN region = CreateRectRgnIndirect(&clip);
  if (region == 0) return;
  SelectClipRgn(myDC, region);
  DeleteObject(region);
}

}   // namespace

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
  // The clear starts the picture afresh, as a replay from it starts: no
  // clip window of the host's, the current position at the client's origin.
  g_clip = HostClip{};
  applyClip(g_clip);
  MoveTo(myDC, 0, 0);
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
  g_clip = HostClip{true, bl_pt, tr_pt};
  applyClip(g_clip);
  lcdClipRect = clipRectOf(g_clip);
  return 0;
}

// The save keeps the host's clip window itself, not the context's clip box,
// which holds the area being painted and would carry one paint's area into
// every later one.
int save_window() {
  if (myDC == 0) return 0;
  g_savedClip = g_clip;
  if (g_clip.set) {
    oldLcdClipRect = clipRectOf(g_clip);
  } else {
    GetClipBox(myDC, &oldLcdClipRect);
  }
  return 0;
}

int restore_window() {
  if (myDC == 0) return 0;
  g_clip = g_savedClip;
  applyClip(g_clip);
  return 0;
}

int resume_host_drawing() {
  if (myDC == 0) return 0;
  applyClip(g_clip);
  MoveTo(myDC, g_penAt.x, g_penAt.y);
  return 0;
}

int keep_host_drawing() {
  if (myDC == 0) return 0;
  const DWORD at = GetCurrentPosition(myDC);
  g_penAt = POINT{static_cast<std::int16_t>(LOWORD(at)), static_cast<std::int16_t>(HIWORD(at))};
  return 0;
}

int forget_host_drawing() {
  g_clip = HostClip{};
  g_savedClip = HostClip{};
  g_penAt = POINT{0, 0};
  return 0;
}
