// Panel lamps: the host switches a lamp on (1), off (0) or to flashing (2).
#pragma once

#include <cstdint>

int set_lamp(std::int16_t lamp, std::int16_t state);
