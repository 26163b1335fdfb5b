// Runs of 32-bit pixels set to a colour or complemented, four at a time
// where the processor has 128-bit stores (long runs are set by the C
// library, with wider stores where there are some). Every fill, line,
// glyph run and inversion of the platform ends here, and a full-HD surface
// holds two million pixels, so the plain one-pixel loop (which the
// compiler leaves unvectorised at our optimisation level) is worth avoiding.
#pragma once

#include <QRgb>

#include <cstddef>
#include <cwchar>

#include "platform/draw/pixel_loop.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform_pixels {

// From this many pixels on, the C library's wide-character fill is
// quicker: it picks the widest stores the processor has (a third more
// pixels a second on full-HD rows, within the cache).
inline constexpr int kLibraryFillPixels = 64;

TLRX_PIXEL_LOOP inline void fill(QRgb* p, int n, QRgb color) {
  static_assert(sizeof(wchar_t) == sizeof(QRgb));
  if (n >= kLibraryFillPixels) {
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(color),
                 static_cast<std::size_t>(n));
    return;
  }
#if defined(__SSE2__)
  if (n >= 4) {
    // The last four end exactly at the run's end (overlapping the ones
    // before): no one-pixel tail, whose varying length costs more than the
    // stores on the short spans of lines and glyphs.
    const __m128i v = _mm_set1_epi32(static_cast<int>(color));
    for (int i = 0; i < n - 4; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), v);
    return;
  }
#endif
  for (; n > 0; --n) *p++ = color;
}

// Complements the colour bits and leaves the alpha byte as it is.
TLRX_PIXEL_LOOP inline void invert(QRgb* p, int n) {
  constexpr QRgb kColourBits = 0x00FFFFFF;
#if defined(__SSE2__)
  const __m128i bits = _mm_set1_epi32(static_cast<int>(kColourBits));
  for (; n >= 4; n -= 4, p += 4) {
    auto* q = reinterpret_cast<__m128i*>(p);
    _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), bits));
  }
#endif
  for (; n > 0; --n) *p++ ^= kColourBits;
}

}   // namespace platform_pixels
