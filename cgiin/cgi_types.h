// The one type every module shares, a point of the host's LCD, and the
// LCD's size: 320 x 240 units, h from left to right, v from bottom to top.
// The renderer, the clip window's limits and the demo host all take the
// size from here.
#pragma once

#include <cstdint>

inline constexpr int CGI_LCD_WIDTH = 320;    // LCD units across: h runs 0..320
inline constexpr int CGI_LCD_HEIGHT = 240;   // LCD units up: v runs 0..240

struct CGI_Point {
  std::uint16_t h;   // 0..320, left to right; the host sends -1 as 65535
  std::uint16_t v;   // 0..240, bottom to top; 65535 is the row one below 0
};
