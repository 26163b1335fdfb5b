// Text output of text elements, in the current text bundle's font.
#pragma once

#include <cstdint>

int draw_string(const unsigned char* string, std::int16_t path);
