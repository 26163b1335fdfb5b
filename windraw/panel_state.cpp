// The panel-shown flag; zero (hidden) until the settings are read.
#include "windraw/panel_state.h"

std::int16_t showButtons = 0;
