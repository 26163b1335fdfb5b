// The one type every module shares: a point of the host's 320 x 240 LCD.
#pragma once

#include <cstdint>

struct CGI_Point {
  std::uint16_t h;  // 0..320, left to right; the host sends -1 as 65535
  std::uint16_t v;  // 0..240, bottom to top; 65535 is the row one below 0
};
