// Graphics primitives and the clip window, called by the dispatcher while a
// paint replays the display list: lines, filled and inverted rectangles,
// the clear, and the clip window (set, reset, save, restore).
//
// Everything draws into myDC, the paint in progress, in black and white:
// colour index 1 is ink (black, white in reverse video, see display_mode),
// every other index is background. Points are LCD points, mapped by
// translatePoint at the current scale; every pen, brush and region made
// here is deleted before the call returns, and myDC's own selections are
// put back. Every call returns 0, whatever happened (the dispatcher does
// not look); outside a paint (myDC is 0) the calls that draw or touch the
// context's clip do nothing at all.
#pragma once

#include <cstdint>

#include "cgiin/cgi_types.h"
#include "platform/types.h"

extern RECT lcdClipRect;      // where text clips itself; empty until the first reset
extern RECT oldLcdClipRect;   // clip window kept by save_window

// A line from start to end with a pen of the current line bundle: width
// trunc(bundle width * HScaleing) pixels (at least 1, at most 4096), the
// bundle's colour; the end pixel is left out, as the platform's lines do.
// A bundle index outside 0..19 draws with bundle 0.
int draw_line(CGI_Point start, CGI_Point end);

// The area from bl_pt to tr_pt, both LCD cells included (the bottom row and
// the right column reach one unit further), filled with the current fill
// bundle's colour. An area whose edges cross after mapping (only points
// outside the LCD, or a window too small for the LCD, give one) covers
// nothing and draws nothing.
int fill_rect(CGI_Point bl_pt, CGI_Point tr_pt);
// The same area as fill_rect, its pixels inverted; bundles are not read.
int invert_rect(CGI_Point bl_pt, CGI_Point tr_pt);

// lcdBoarderRect filled with colour `state` (1 ink, else background) and
// outlined with the context's own pen, which every primitive leaves
// selected, so the clear leaves a one-pixel black frame on its edge. First
// it removes the host's clip window and puts the current position at
// (0, 0), so that the picture after a clear never depends on what came
// before it (a replay from the clear starts that way too).
int clear_screen(std::int16_t state);

// lcdClipRect becomes lcdRect (the whole mapped LCD). The context's clip is
// not touched; this is the text's clip rectangle only.
int init_window();
// The clip window: the box between the two corners (in either order),
// clamped to the top LCD row and one unit past the right edge, becomes both
// myDC's clip region and lcdClipRect. A box wholly beyond the clamp meets
// the LCD nowhere: both become empty, and nothing draws until the next set
// or restore. Outside a paint nothing changes, lcdClipRect included.
//
// The host's clip window is element state, not the paint's: it lasts until
// the next set, restore or clear, over as many paints as the line's timing
// splits the elements into (resume_host_drawing puts it on each paint's
// context), and it is kept in LCD terms, so it follows a resize. (This
// mends the old rule that a clip window ends with its paint, which made the
// picture depend on how the bytes fell into reads.)
int set_window(CGI_Point bl_pt, CGI_Point tr_pt);
// Keeps the host's clip window for restore_window; oldLcdClipRect becomes
// its rectangle, or with none the bounding box of the area being painted.
int save_window();
// The clip window kept by save_window becomes the host's clip window again
// (none, if none was set then); lcdClipRect stays as it is.
int restore_window();

// Around each paint's replay (PaintTTY, the render tool): the first puts
// the host's clip window on myDC and moves its current position to where
// the paint before left it, the second keeps that position. Text continued
// at the current position thus goes on from the last line or text drawn,
// whichever paint drew it. Nothing happens outside a paint.
int resume_host_drawing();
int keep_host_drawing();
// No clip window and the position at (0, 0), as at load (for tests).
int forget_host_drawing();
