// Wide solid lines with round ends, as rows of pixel spans, so a wide pen
// is drawn straight into a surface instead of through QPainter's stroker
// (which flattens the round caps into curves for every segment).
//
// The shape is the set of points within width / 2 of the segment (a
// rectangle with a half disc at each end). A pixel is ink when a point just
// up and left of its centre lies in the shape: on a boundary that falls
// exactly on centres the bottom and right rows stay and the top and left go,
// the rule Qt's aliased painter follows, so horizontal and vertical lines
// keep exactly the pixels they had.
//
// Each row is the union of three convex pieces cut by the row's sample
// line: the disc at each end and the body between them. The shape is
// convex, so that union is one interval, and its pixels are one span. The
// body's edges are straight, so its interval on a row is a few
// multiplications from the row's offset. span() is defined here so that the
// drawing loop can inline it: it runs once per row of every wide line.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform_raster {

class WideLine {
 public:
  // The segment from (x0, y0) to (x1, y1) drawn with a pen `width` pixels wide.
  WideLine(int x0, int y0, int x1, int y1, int width);

  // Bounding box of the ink, inclusive (top > bottom for none).
  int top() const { return top_; }
  int bottom() const { return bottom_; }
  int left() const { return left_; }
  int right() const { return right_; }

  // The ink of row y as columns [*left, *right); false when the row has none.
  bool span(int y, int* left, int* right) const;

 private:
  bool body(double d, double* lo, double* hi) const;

  double ax_, ay_, bx_, by_;   // end points
  double radius_;              // width / 2
  double radius2_;             // its square
  bool hasBody_ = false;       // false for a single point: two discs only
  // The body on the row d below the first end: x - ax within
  // acrossSlope * d +- acrossHalf (unless horizontal, acrossHalf 0) and
  // between alongSlope * d and that + alongSpan (unless vertical, alongSpan 0).
  double acrossSlope_ = 0, acrossHalf_ = 0;
  double alongSlope_ = 0, alongSpan_ = 0;
  double uy_ = 0;              // direction's vertical part, and the length:
  double length_ = 0;          // a vertical body's rows
  int top_, bottom_, left_, right_;
};

// ===========================================================================
// Private: the per-row arithmetic
// ===========================================================================
namespace detail {

// Samples sit this far up and left of pixel centres, so a boundary through
// centres keeps its bottom and right pixels (see above). Far below any real
// distance between a centre and an edge at these sizes, far above rounding
// error.
inline constexpr double kNudge = 1.0 / (1 << 23);
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Columns and rows are kept within this, so a far-off point still converts
// to an int.
inline constexpr double kFar = 1 << 30;

// The pixel whose sample is the first at or after v (v a coordinate), and
// the last at or before it. By hand: std::floor is a library call here.
inline int firstPixel(double v) {
  v = std::clamp(v - 0.5 + kNudge, -kFar, kFar);
  const int i = static_cast<int>(v);
  return i + (i < v ? 1 : 0);
}
inline int lastPixel(double v) {
  v = std::clamp(v - 0.5 + kNudge, -kFar, kFar);
  const int i = static_cast<int>(v);
  return i - (i > v ? 1 : 0);
}

}  // namespace detail

// The body's interval on a row d below the first end, as offsets from it.
inline bool WideLine::body(double d, double* lo, double* hi) const {
  double l = -detail::kInfinity;
  double h = detail::kInfinity;
  if (acrossHalf_ > 0) {
    const double c = acrossSlope_ * d;
    l = c - acrossHalf_;
    h = c + acrossHalf_;
  } else if (std::abs(d) > radius_) {   // horizontal: the band is rows
    return false;
  }
  if (alongSpan_ != 0) {
    const double s = alongSlope_ * d;
    l = std::max(l, std::min(s, s + alongSpan_));
    h = std::min(h, std::max(s, s + alongSpan_));
  } else if (uy_ * d < 0 || uy_ * d > length_) {   // vertical: the length is rows
    return false;
  }
  *lo = l;
  *hi = h;
  return l <= h;
}

inline bool WideLine::span(int y, int* left, int* right) const {
  const double cy = y + 0.5 - detail::kNudge;
  double lo = detail::kInfinity;
  double hi = -detail::kInfinity;
  auto cap = [&](double ex, double ey) {
    const double d = cy - ey;
    if (d * d > radius2_) return;
    const double h = std::sqrt(radius2_ - d * d);
    lo = std::min(lo, ex - h);
    hi = std::max(hi, ex + h);
  };
  cap(ax_, ay_);
  cap(bx_, by_);
  double bodyLo = 0, bodyHi = 0;
  if (hasBody_ && body(cy - ay_, &bodyLo, &bodyHi)) {
    lo = std::min(lo, ax_ + bodyLo);
    hi = std::max(hi, ax_ + bodyHi);
  }
  if (lo > hi) return false;
  const int first = std::max(detail::firstPixel(lo), left_);
  const int last = std::min(detail::lastPixel(hi), right_);
  if (first > last) return false;
  *left = first;
  *right = last + 1;
  return true;
}

}  // namespace platform_raster
