// The element dispatcher and the interpreter state it keeps for the whole
// process. cgi_decode carries out one element record against the renderer,
// the bundle tables and the lamps.
//
// The state is one set for the process, but a replay from the display
// list's last clear does not start from wherever the host's later elements
// left it: the display list puts back a copy taken just before that clear
// was first carried out (cgi_state.h, input/input_file.h), so a resize or
// an uncovering redraws the picture the operator saw. The renderer keeps
// the host's clip window and the current position from one paint to the
// next, until the next clear (windraw/primitives.h).
#pragma once

#include <cstdint>

#include "cgiin/cgi_types.h"

inline constexpr int CGI_NAME_SIZE = 20;   // "CGESC_SET_SOUND_REP" and its NUL

extern std::uint16_t opcode;              // b0 * 256 (+ b1 for a two-byte opcode)
extern CGI_Point pen_point;               // where CGOP_TEXT draws; (65535, 65535): continue
extern CGI_Point tc_point;                // where CGESC_TC_TEXT draws
extern std::int16_t cgi_display_enable;   // 1: lines, areas and text are drawn
extern std::int16_t cgi_text_enable;      // 1: text is drawn
extern std::int16_t display_mode;         // 0 normal, anything else reverse video
extern std::int16_t idle_enable;          // set by the host; read by nothing
extern std::int16_t touch_delay;          // 1..99; read by nothing
extern std::int16_t line_index;           // 0..19
extern std::int16_t marker_index;         // 0..19
extern std::int16_t text_index;           // 0..19
extern std::int16_t fill_index;           // 0..19

// Carries out the record buf; writes the element's name into buf2 (at least
// CGI_NAME_SIZE bytes). 0, or -1 for an unknown opcode or escape sub-code
// (buf2 then holds "CGI_DECODE").
std::int16_t cgi_decode(unsigned char* buf, char* buf2);
// Widens the box (bl_pt, tr_pt) to take in cgi_pt; unsigned comparisons.
int rectangle_add(CGI_Point& bl_pt, CGI_Point& tr_pt, CGI_Point& cgi_pt);
