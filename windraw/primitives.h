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
// selected, so the clear leaves a one-pixel black frame on its edge.
int clear_screen(std::int16_t state);

// lcdClipRect becomes lcdRect (the whole mapped LCD). The context's clip is
// not touched; this is the text's clip rectangle only.
int init_window();
// The clip window: the box between the two corners (in either order),
// clamped to the top LCD row and one unit past the right edge, becomes both
// myDC's clip region and lcdClipRect. A box wholly beyond the clamp meets
// the LCD nowhere: both become empty, and nothing draws until the next set
// or restore. Outside a paint nothing changes, lcdClipRect included.
int set_window(CGI_Point bl_pt, CGI_Point tr_pt);
// oldLcdClipRect becomes the bounding box of myDC's clip.
int save_window();
// myDC's clip region becomes oldLcdClipRect; lcdClipRect stays as it is.
int restore_window();
