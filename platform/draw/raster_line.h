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

#include "platform/draw/pixel_loop.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform_raster {

class WideLine {
 public:
  // The segment from (x0, y0) to (x1, y1) drawn with a pen `width` pixels wide.
  WideLine(int x0, int y0, int x1, int y1, int width);
  // The same line again, its length() given (saves working it out anew).
  WideLine(int x0, int y0, int x1, int y1, int width, double length);

  // The bounding box of the ink, inclusive, without the rest of the set-up
  // (its divisions): what a caller that only files the line needs.
  struct Box {
    int top, bottom, left, right;
  };
  static Box bounds(int x0, int y0, int x1, int y1, int width);

  // The segment's length, as the constructor without one works it out.
  static double lengthOf(int x0, int y0, int x1, int y1) {
    return std::hypot(static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
  }

  // The segment's length (0 for a single point).
  double length() const { return length_; }

  // Bounding box of the ink, inclusive (top > bottom for none).
  int top() const { return box_.top; }
  int bottom() const { return box_.bottom; }
  int left() const { return box_.left; }
  int right() const { return box_.right; }

  // The ink of row y as columns [*left, *right); false when the row has none.
  bool span(int y, int* left, int* right) const;

  // The same for every row from top to bottom: row(y, left, right) for
  // each row with ink, in order. Two rows at a time where the processor
  // has 128-bit doubles, with the same operations as span() in the same
  // order, so the same columns to the bit.
  template <typename Row>
  void spans(int top, int bottom, Row row) const;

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
  double uy_ = 0;       // direction's vertical part, and the length:
  double length_ = 0;   // a vertical body's rows
  Box box_;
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

}   // namespace detail

inline WideLine::Box WideLine::bounds(int x0, int y0, int x1, int y1, int width) {
  const double radius = width / 2.0;
  return Box{
      detail::firstPixel(std::min(y0, y1) - radius), detail::lastPixel(std::max(y0, y1) + radius),
      detail::firstPixel(std::min(x0, x1) - radius), detail::lastPixel(std::max(x0, x1) + radius)};
}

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
  const int first = std::max(detail::firstPixel(lo), box_.left);
  const int last = std::min(detail::lastPixel(hi), box_.right);
  if (first > last) return false;
  *left = first;
  *right = last + 1;
  return true;
}

template <typename Row>
TLRX_PIXEL_LOOP void WideLine::spans(int top, int bottom, Row row) const {
  int y = top;
#if defined(__SSE2__)
  // Each step of span(), on both rows at once. min and max keep their
  // operands' order: _mm_min_pd(v, lo) is (v < lo ? v : lo), which is
  // std::min(lo, v), also when v is not a number. A cap's square root of a
  // negative (a row beyond the cap) gives no number, so the cap leaves
  // the row as span()'s early return does.
  const __m128d inf = _mm_set1_pd(detail::kInfinity);
  const __m128d negInf = _mm_set1_pd(-detail::kInfinity);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d nudge = _mm_set1_pd(detail::kNudge);
  const __m128d far = _mm_set1_pd(detail::kFar);
  const __m128d negFar = _mm_set1_pd(-detail::kFar);
  const __m128d r2 = _mm_set1_pd(radius2_);
  const __m128d ax = _mm_set1_pd(ax_), ay = _mm_set1_pd(ay_);
  const __m128d bx = _mm_set1_pd(bx_), by = _mm_set1_pd(by_);
  const bool across = acrossHalf_ > 0;
  const bool along = alongSpan_ != 0;
  auto cap = [&](__m128d cy, __m128d ex, __m128d ey, __m128d* lo, __m128d* hi) {
    const __m128d d = _mm_sub_pd(cy, ey);
    const __m128d h = _mm_sqrt_pd(_mm_sub_pd(r2, _mm_mul_pd(d, d)));
    *lo = _mm_min_pd(_mm_sub_pd(ex, h), *lo);
    *hi = _mm_max_pd(_mm_add_pd(ex, h), *hi);
  };
  auto toInts = [](__m128d v) { return _mm_cvttpd_epi32(v); };   // two ints in the low half
  auto maskInts = [](__m128d m) {   // two all-ones or zero doubles to two ints
    return _mm_shuffle_epi32(_mm_castpd_si128(m), _MM_SHUFFLE(3, 3, 2, 0));
  };
  for (; y < bottom; y += 2) {
    const __m128d cy = _mm_sub_pd(_mm_add_pd(_mm_set_pd(y + 1, y), half), nudge);
    __m128d lo = inf, hi = negInf;
    cap(cy, ax, ay, &lo, &hi);
    cap(cy, bx, by, &lo, &hi);
    if (hasBody_) {
      const __m128d d = _mm_sub_pd(cy, ay);
      __m128d l = negInf, h = inf;
      __m128d valid = _mm_castsi128_pd(_mm_set1_epi32(-1));
      if (across) {
        const __m128d c = _mm_mul_pd(_mm_set1_pd(acrossSlope_), d);
        const __m128d w = _mm_set1_pd(acrossHalf_);
        l = _mm_sub_pd(c, w);
        h = _mm_add_pd(c, w);
      } else {   // |d| > radius: no body
        const __m128d absD = _mm_andnot_pd(_mm_set1_pd(-0.0), d);
        valid = _mm_andnot_pd(_mm_cmpgt_pd(absD, _mm_set1_pd(radius_)), valid);
      }
      if (along) {
        const __m128d s = _mm_mul_pd(_mm_set1_pd(alongSlope_), d);
        const __m128d s2 = _mm_add_pd(s, _mm_set1_pd(alongSpan_));
        l = _mm_max_pd(_mm_min_pd(s2, s), l);   // std::max(l, std::min(s, s2))
        h = _mm_min_pd(_mm_max_pd(s2, s), h);   // std::min(h, std::max(s, s2))
      } else {                                  // uy d < 0 or uy d > length: no body
        const __m128d t = _mm_mul_pd(_mm_set1_pd(uy_), d);
        const __m128d out = _mm_or_pd(_mm_cmplt_pd(t, _mm_setzero_pd()),
                                      _mm_cmpgt_pd(t, _mm_set1_pd(length_)));
        valid = _mm_andnot_pd(out, valid);
      }
      valid = _mm_and_pd(valid, _mm_cmple_pd(l, h));
      const __m128d bodyLo = _mm_or_pd(_mm_and_pd(valid, _mm_add_pd(ax, l)),
                                       _mm_andnot_pd(valid, inf));
      const __m128d bodyHi = _mm_or_pd(_mm_and_pd(valid, _mm_add_pd(ax, h)),
                                       _mm_andnot_pd(valid, negInf));
      lo = _mm_min_pd(bodyLo, lo);
      hi = _mm_max_pd(bodyHi, hi);
    }
    const int none = _mm_movemask_pd(_mm_cmpgt_pd(lo, hi));
    if (none == 3) continue;
    // firstPixel and lastPixel (see detail) on both rows.
    const __m128d vLo = _mm_min_pd(_mm_max_pd(_mm_add_pd(_mm_sub_pd(lo, half), nudge), negFar),
                                   far);
    const __m128d vHi = _mm_min_pd(_mm_max_pd(_mm_add_pd(_mm_sub_pd(hi, half), nudge), negFar),
                                   far);
    const __m128i iLo = toInts(vLo);
    const __m128i iHi = toInts(vHi);
    const __m128i first = _mm_sub_epi32(iLo, maskInts(_mm_cmplt_pd(_mm_cvtepi32_pd(iLo), vLo)));
    const __m128i last = _mm_add_epi32(iHi, maskInts(_mm_cmpgt_pd(_mm_cvtepi32_pd(iHi), vHi)));
    const int firsts[2] = {_mm_cvtsi128_si32(first), _mm_cvtsi128_si32(_mm_srli_si128(first, 4))};
    const int lasts[2] = {_mm_cvtsi128_si32(last), _mm_cvtsi128_si32(_mm_srli_si128(last, 4))};
    for (int k = 0; k < 2; ++k) {
      if ((none >> k) & 1) continue;
      const int f = std::max(firsts[k], box_.left);
      const int l = std::min(lasts[k], box_.right);
      if (f <= l) row(y + k, f, l + 1);
    }
  }
#endif
  for (; y <= bottom; ++y) {
    int left = 0, right = 0;
    if (span(y, &left, &right)) row(y, left, right);
  }
}

}   // namespace platform_raster
