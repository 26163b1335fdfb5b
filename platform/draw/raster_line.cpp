// Setting up a wide line's rows (see raster_line.h): the end points, the
// body's edges as slopes per row, and the bounding box of the ink.
#include "platform/draw/raster_line.h"

namespace platform_raster {

WideLine::WideLine(int x0, int y0, int x1, int y1, int width)
    : WideLine(x0, y0, x1, y1, width, lengthOf(x0, y0, x1, y1)) {}

WideLine::WideLine(int x0, int y0, int x1, int y1, int width, double length)
    : ax_(x0), ay_(y0), bx_(x1), by_(y1), radius_(width / 2.0), radius2_(radius_ * radius_) {
  const double dx = bx_ - ax_;
  const double dy = by_ - ay_;
  if (length > 0) {
    const double ux = dx / length;
    const double uy = dy / length;
    hasBody_ = true;
    // Across the line within the radius: |ux d - uy t| <= r.
    if (uy != 0) {
      acrossSlope_ = ux / uy;
      acrossHalf_ = radius_ / std::abs(uy);
    }
    // Along it within its length: 0 <= ux t + uy d <= length.
    if (ux != 0) {
      alongSlope_ = -uy / ux;
      alongSpan_ = length / ux;
    }
    uy_ = uy;
    length_ = length;
  }
  box_ = bounds(x0, y0, x1, y1, width);
}

}   // namespace platform_raster
