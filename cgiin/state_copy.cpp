// Saving and restoring the interpreter's element state as one value (see
// cgi_state.h).
#include <cstring>
#include <type_traits>

#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "cgiin/cgi_state.h"

namespace {

// Every field and the global it copies, in one list for both directions.
template <typename State, typename Copy>
void eachField(State& s, Copy copy) {
  copy(s.pen_point, pen_point);
  copy(s.tc_point, tc_point);
  copy(s.cgi_pt, cgi_pt);
  copy(s.cgi_value, cgi_value);
  copy(s.cgi_display_enable, cgi_display_enable);
  copy(s.cgi_text_enable, cgi_text_enable);
  copy(s.display_mode, display_mode);
  copy(s.idle_enable, idle_enable);
  copy(s.touch_delay, touch_delay);
  copy(s.line_index, line_index);
  copy(s.marker_index, marker_index);
  copy(s.text_index, text_index);
  copy(s.fill_index, fill_index);
  copy(s.linebun, linebun);
  copy(s.markerbun, markerbun);
  copy(s.fillbun, fillbun);
  copy(s.textbun, textbun);
  copy(s.tonebun, tonebun);
}

// Plain values and arrays of them alike.
template <typename T>
void assign(T& to, const T& from) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(&to, &from, sizeof(T));
}

}   // namespace

void cgi_save_state(CGI_State* out) {
  if (out == nullptr) return;
  eachField(*out, [](auto& field, auto& global) { assign(field, global); });
}

void cgi_restore_state(const CGI_State* in) {
  if (in == nullptr) return;
  eachField(*in, [](const auto& field, auto& global) { assign(global, field); });
}

void cgi_restore_startup_state() {
  const CGI_State zero{};
  cgi_restore_state(&zero);
  init_bundles();
}
