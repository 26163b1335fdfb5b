// Whether the panel of buttons is shown: read from the settings file at
// start-up, flipped by the operator, and read by the rescale to leave room
// for the panel's two strips.
#pragma once

#include <cstdint>

extern std::int16_t showButtons;   // non-zero while the panel is shown
