// The interpreter's state: one set for the process, zero at load, given its
// start values by init_bundles and changed afterwards only by elements.
#include "cgiin/cgi_decode.h"

std::uint16_t opcode;
CGI_Point pen_point;
CGI_Point tc_point;
std::int16_t cgi_display_enable;
std::int16_t cgi_text_enable;
std::int16_t display_mode;
std::int16_t idle_enable;
std::int16_t touch_delay;
std::int16_t line_index;
std::int16_t marker_index;
std::int16_t text_index;
std::int16_t fill_index;
