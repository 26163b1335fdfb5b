// A test window for the renderer: sets myWindow, rescales for a client size
// and panel state, and runs drawing code inside a real paint (BeginPaint,
// myDC, EndPaint) on the headless surface, which it first covers in grey
// so that both black and white show.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"

namespace render_test {

inline constexpr unsigned kGrey = 0x808080;    // what the paint starts from
inline constexpr unsigned kBlack = 0x000000;
inline constexpr unsigned kWhite = 0xFFFFFF;

// Pixel colour as 0x00RRGGBB.
unsigned Pixel(const QImage& img, int x, int y);
// Bounding box of the pixels that are (or, with equal false, are not) of
// colour; all zero when there is none.
RECT BoundsOf(const QImage& img, unsigned colour, bool equal = true);
long CountOf(const QImage& img, unsigned colour);
std::string Str(const RECT& r);

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Client size and panel, then setScaleing (as a resize would).
  void Resize(int width, int height, bool panel = false);
  // Runs body inside a paint of the whole client area; prefill grey first.
  void Paint(const std::function<void()>& body, bool prefill = true);
  QImage Shot() const;

  HWND hwnd_ = 0;
};

}  // namespace render_test

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
