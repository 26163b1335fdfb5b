// One-pixel lines: the steps from one end towards the other (Bresenham),
// the end pixel left out. Drawing a line at once (gdi_draw.cpp) and
// recording it for the band threads (gdi_bands.cpp) walk the same steps,
// so the two set the same pixels.
#pragma once

#include <cstdlib>

#include "platform/draw/pixel_loop.h"

namespace platform_raster {

// Calls visit(x, y) for each pixel from (x0, y0) towards (x1, y1), in order,
// the end pixel left out.
template <typename Visit>
TLRX_PIXEL_LOOP void walkThinLine(int x0, int y0, int x1, int y1, Visit visit) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    visit(x0, y0);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

}   // namespace platform_raster
