// Panel lamps: the host switches a lamp on, off or to flashing, and every
// flashing lamp follows one shared phase that the 500 ms timer flips.
//
// A lamp is held twice per entry of the button table: lamps_map is the mode
// the host last asked for, bd_state is what is drawn now (1 lit, 0 dark).
// While the panel is hidden modes and states still change, but no button is
// redrawn and the focus does not move.
#pragma once

#include <cstdint>

#include "platform/types.h"

extern std::int16_t flash_state;   // phase of all flashing lamps, 0 or 1; 0 at load

// Lamp `lamp` drives the entry whose switch number is lamp + 1; state is 1
// on, 0 off, 2 flashing (a flashing lamp joins the current phase at once).
// Lamps outside 59..83 change nothing. With the panel shown the matching
// button takes the keyboard focus and is redrawn. Always 0.
int set_lamp(std::int16_t lamp, std::int16_t state);

// WM_TIMER: flips flash_state and gives it to every flashing lamp (redrawn,
// and given the focus, while the panel is shown). Always 0.
int flashLamps(HWND hWnd);
