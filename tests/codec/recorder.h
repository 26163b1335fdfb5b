// Recording stand-in for the renderer and the lamps, linked only into the
// codec tests: every call the dispatcher makes is logged with its arguments,
// and the clip window is modelled so a test can see it saved and restored.
#pragma once

#include <string>
#include <vector>

#include "cgiin/cgi_types.h"

namespace codec_test {

struct ClipWindow {
  CGI_Point bl;
  CGI_Point tr;
  bool operator==(const ClipWindow& o) const {
    return bl.h == o.bl.h && bl.v == o.bl.v && tr.h == o.tr.h && tr.v == o.tr.v;
  }
};

// Calls in the order made, e.g. "draw_line(10,20 300,200)". draw_string also
// logs where and in which text bundle it was asked to draw:
// "draw_string(AB,1) at 10,20 text 0".
std::vector<std::string>& calls();
ClipWindow& clip_window();   // set by set_window, restore_window
bool text_clip_reset();      // init_window called since the last reset()
void reset();                // empty log, clip window (0,0)-(320,240)

}   // namespace codec_test
