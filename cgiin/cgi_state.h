// A copy of the interpreter's whole element state: every variable the
// host's elements set (the enable flags, modes, points and bundle indices,
// the last parameters read) and the five bundle tables. The display list
// keeps one taken just before its last clear is first carried out, and a
// replay that starts again at that clear (a resize, the panel shown or
// hidden, an uncovering, the focus back, a reconnect) starts from it, so
// it ends in the state the live path is in and draws the same picture. The
// opcode and the parameter cursor cgi_ptr are per element and not kept.
#pragma once

#include <cstdint>

#include "cgiin/bundles.h"
#include "cgiin/cgi_types.h"

struct CGI_State {
  CGI_Point pen_point;
  CGI_Point tc_point;
  CGI_Point cgi_pt;
  std::uint16_t cgi_value;
  std::int16_t cgi_display_enable;
  std::int16_t cgi_text_enable;
  std::int16_t display_mode;
  std::int16_t idle_enable;
  std::int16_t touch_delay;
  std::int16_t line_index;
  std::int16_t marker_index;
  std::int16_t text_index;
  std::int16_t fill_index;
  Gline_bundle linebun[CGI_BUNDLES];
  Gmarker_bundle markerbun[CGI_BUNDLES];
  Gfill_bundle fillbun[CGI_BUNDLES];
  Gtext_bundle textbun[CGI_BUNDLES];
  std::int16_t tonebun[CGI_BUNDLES][CGI_TONE_VALUES];
};

// Copies the interpreter's state into *out.
void cgi_save_state(CGI_State* out);
// Makes *in the interpreter's state.
void cgi_restore_state(const CGI_State* in);
// Makes the interpreter's state what start-up gives it: everything zero as
// at load, then the start values of the bundles, indices and flags
// (init_bundles) and normal video.
void cgi_restore_startup_state();
