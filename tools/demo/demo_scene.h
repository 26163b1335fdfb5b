// The demo host's picture: a tape machine's remote display.
//
// A title, a running time counter and the transport state, two level
// meters, a waveform overview in a clip window with a moving playhead, a
// time-code line and the last operator event. The panel lamps cycle, a panel
// key toggles its own lamp, and a touch on the LCD inverts that cell of the
// 10 x 6 touch grid. Everything is kept as state here, so the whole picture
// can be sent again at any time: when the program opens the port, and before
// the program's display list (a 10000-byte ring replayed from the last clear)
// would lose the start of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/demo_elements.h"
#include "tools/demo/demo_lines.h"

namespace demo {

using Lines = std::vector<std::string>;

inline constexpr int kFirstLamp = 60;   // lamp 60 lights switch 61, the first panel key
inline constexpr int kLampCount = 24;   // lamps 60..83
inline constexpr int kGridCols = 10;
inline constexpr int kGridRows = 6;
inline constexpr int kGridCells = kGridCols * kGridRows;   // touch switches 1..60
inline constexpr int kMeterCount = 2;
inline constexpr int kTicksPerSecond = 4;

// Below the program's 10000-byte display list with room for one more update
// and the picture itself.
inline constexpr int kRefreshBytes = 8000;

struct Scene {
  int tick;                             // quarter seconds since the start
  int position;                         // tape position in seconds, >= 0
  std::uint8_t lamp_mode[kLampCount];   // 0 off, 1 on, 2 flashing
  bool operator_lamp[kLampCount];       // toggled by the operator: the chaser keeps off it
  bool inverted[kGridCells];            // touch cells shown inverted
  int chase;                            // index of the lit lamp of the chaser
  int meter[kMeterCount];               // bar lengths in LCD units
  int peak[kMeterCount];                // peak marker positions
  int peak_hold[kMeterCount];           // ticks before a peak starts to fall
  int playhead;                         // h of the playhead strip, -1 while none is drawn
  std::string status;                   // transport state shown
  std::string last_event;               // last operator event shown
  int fill_index;                       // fill bundle selected in the program
  int line_index;                       // line bundle selected in the program
  int text_index;                       // text bundle selected in the program
  bool flash_all;                       // every lamp flashing (scene_flash_all)
  bool whole_picture;                   // the whole picture is being sent
  int ring_bytes;                       // record bytes sent since the last clear
  std::uint32_t noise;                  // pseudo-random state for the meters
};

void scene_init(Scene& sc);
// Every lamp flashing from the picture on, for a load that keeps the whole
// panel busy: the chaser and the preview lamp rest, as they keep off lamps
// the operator took over. A key press still toggles its lamp.
void scene_flash_all(Scene& sc);
// The whole picture from a clear on; with_lamps also sends every lamp.
void scene_picture(Scene& sc, Lines& out, bool with_lamps);
// One quarter-second step: meters, and once a second the counter, the
// time code, the playhead and the lamp chaser. Sends the whole picture again
// when the display list is about to lose its start.
void scene_tick(Scene& sc, Lines& out);
// The host's answer to an operator event.
void scene_event(Scene& sc, const Event& ev, Lines& out);

// The LCD cell of touch switch 1..60: row 0 is the top row.
Box touch_cell(int switch_num);

}   // namespace demo
