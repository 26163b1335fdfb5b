// The host's vocabulary: one function per element the demo host sends,
// each returning the finished line ("$xx ... " and CR). Areas are given as
// boxes of LCD edges, which the functions turn into the corner points the
// program's fill, invert and clip rules expect.
#pragma once

#include <cstdint>
#include <string>

#include "cgiin/cgi_types.h"   // CGI_LCD_WIDTH, CGI_LCD_HEIGHT

namespace demo {

struct Pt {
  int h;   // 0..320
  int v;   // 0..240
};

// The area between LCD edges h0..h1 and v0..v1 (h0 < h1, v0 < v1): a box
// from (0, 0) to (320, 240) is the whole LCD.
struct Box {
  int h0, v0;   // bottom-left edges
  int h1, v1;   // top-right edges
};

// A polyline carries at most this many points in one line.
inline constexpr int kMaxPolylinePoints = 15;

std::string line_clear();
// "" when n is above kMaxPolylinePoints.
std::string line_polyline(const Pt* pts, int n);
std::string line_text(Pt at, const char* text);
std::string line_fill(Box box);   // with the current fill bundle
std::string line_invert(Box box);
std::string line_set_window(Box box);

std::string line_line_rep(int bundle, int type, int width, int colr);
std::string line_fill_rep(int bundle, int style, int style_ind, int colr);
// Text bundle: font 1..5 and the alignments; the other members get the
// start-up values (height 18, path 0, ink).
std::string line_text_rep(int bundle, int font, int align_hor, int align_vert);
std::string line_line_index(int index);
std::string line_fill_index(int index);
std::string line_text_index(int index);

// Lamp n lights the panel button of switch n + 1. mode: 0 off, 1 on, 2 flashing.
std::string line_lamp(int lamp, int mode);
std::string line_tc_pos(Pt at);
std::string line_tc_text(const char* text);

// Bytes the program stores for the element of a line (its record and NUL).
int record_bytes(const std::string& line);

}   // namespace demo
