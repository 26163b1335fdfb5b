// Window coordinates the renderer hands to the platform, and the one safe
// way to make them from extended-precision results.
//
// Every mapped coordinate lies in WINDRAW_MIN_COORD..WINDRAW_MAX_COORD. The range is far
// wider than any window, so clamping never moves a point that can be seen,
// and half the 16-bit range, so the width or height of a rectangle built
// from two mapped points still fits in 16 bits.
#pragma once

#include <cstdint>

inline constexpr int WINDRAW_MIN_COORD = -16384;
inline constexpr int WINDRAW_MAX_COORD = 16383;

// trunc(value) limited to lo..hi; NaN gives lo. Converting a long double
// that is out of the target's range is undefined, so the test comes first.
inline int trunc_clamped(long double value, int lo, int hi) {
  if (!(value >= static_cast<long double>(lo))) return lo;   // also NaN
  if (value >= static_cast<long double>(hi) + 1.0L) return hi;
  return static_cast<int>(value);   // truncates toward zero
}

inline std::int16_t to_coord(long double value) {
  return static_cast<std::int16_t>(trunc_clamped(value, WINDRAW_MIN_COORD, WINDRAW_MAX_COORD));
}

inline std::int16_t clamp_coord(long value) {
  if (value < WINDRAW_MIN_COORD) return static_cast<std::int16_t>(WINDRAW_MIN_COORD);
  if (value > WINDRAW_MAX_COORD) return static_cast<std::int16_t>(WINDRAW_MAX_COORD);
  return static_cast<std::int16_t>(value);
}
