// A test window for the renderer: sets myWindow, rescales for a client size
// and panel state, and runs drawing code inside a real paint (BeginPaint,
// myDC, EndPaint) on the headless surface, which it first covers in grey
// so that both black and white show. Pictures are read through the
// platform's test hooks, so nothing here sees Qt.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/types.h"

namespace windraw_test {

inline constexpr unsigned kGrey = 0x808080;   // what the paint starts from
inline constexpr unsigned kBlack = 0x000000;
inline constexpr unsigned kWhite = 0xFFFFFF;

// A copy of a window's pixels, row by row, each 0x00RRGGBB.
class Image {
 public:
  Image() = default;
  Image(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  // 0xFFFFFFFF outside the picture.
  unsigned pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
  }
  void set(int x, int y, unsigned colour) {
    pixels_[static_cast<std::size_t>(y) * width_ + x] = colour;
  }
  // The w x h part whose top left is (x, y); pixels outside the picture are 0.
  Image copy(int x, int y, int w, int h) const;
  bool operator==(const Image&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned> pixels_;
};
// Only the size, when a comparison fails: the pixels would drown the report.
inline void PrintTo(const Image& img, std::ostream* os) {
  *os << img.width() << " x " << img.height() << " picture";
}

// Pixel colour as 0x00RRGGBB.
unsigned Pixel(const Image& img, int x, int y);
// Bounding box of the pixels that are (or, with equal false, are not) of
// colour; all zero when there is none.
RECT BoundsOf(const Image& img, unsigned colour, bool equal = true);
long CountOf(const Image& img, unsigned colour);
std::string Str(const RECT& r);

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Client size and panel, then setScaleing (as a resize would).
  void Resize(int width, int height, bool panel = false);
  // Runs body inside a paint of the whole client area; prefill grey first.
  void Paint(const std::function<void()>& body, bool prefill = true);
  // The window's client area as it is now.
  Image Shot() const;

  HWND hwnd_ = 0;
};

}   // namespace windraw_test

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
