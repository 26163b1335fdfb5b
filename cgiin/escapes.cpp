// The escape element CGOP_ESCAPE: a sub-code, looked up in the escape
// table, then the sub-code's own parameters. Lamps, the TC text position
// and text, idle reports, sounds, screen mode and touch delay.
#include <cstdint>

#include "cgiin/bundles.h"
#include "cgiin/cgi_escape.h"
#include "cgiin/cgi_params.h"
#include "windraw/lamps.h"
#include "windraw/primitives.h"

namespace {

constexpr std::int16_t kLampOff = 0;
constexpr std::int16_t kLampOn = 1;
constexpr std::int16_t kLampFlashing = 2;
constexpr std::uint16_t kNormalScreen = 1;    // the host's mode value for normal video
constexpr std::int16_t kModeNormal = 0;
constexpr std::int16_t kModeReverse = 1;
constexpr std::uint16_t kTouchDelayMin = 1;
constexpr std::uint16_t kTouchDelayMax = 99;

void lamp(const unsigned char* buf, std::int16_t state) {
  if (cgi_get_value(buf) == 0) set_lamp(static_cast<std::int16_t>(cgi_value), state);
}

void esc_lamp_on(const unsigned char* buf) { lamp(buf, kLampOn); }
void esc_lamp_off(const unsigned char* buf) { lamp(buf, kLampOff); }
void esc_lamp_flash(const unsigned char* buf) { lamp(buf, kLampFlashing); }

// TC text is drawn at tc_point in text bundle 0 and must leave the host's
// pen position, text bundle and clip window as they were.
void esc_tc_text(const unsigned char* buf) {
  save_window();
  init_window();
  const std::int16_t saved_text_index = text_index;
  text_index = 0;
  const CGI_Point saved_pen_point = pen_point;
  pen_point = tc_point;
  cgi_extract_string(buf);
  text_index = saved_text_index;
  pen_point = saved_pen_point;
  restore_window();
}

void esc_tc_pos(const unsigned char* buf) {
  cgi_get_point(buf);   // a short point leaves cgi_pt as the read left it
  tc_point = cgi_pt;
}

void esc_idle_enable(const unsigned char*) { idle_enable = 1; }
void esc_idle_disable(const unsigned char*) { idle_enable = 0; }

void esc_sound(const unsigned char* buf) {
  cgi_get_value(buf);   // the tone number is read; no sound is made
}

void esc_set_sound_rep(const unsigned char* buf) { set_sound_rep(buf); }

void esc_screen_mode(const unsigned char* buf) {
  if (cgi_get_value(buf) != 0) return;
  display_mode = cgi_value == kNormalScreen ? kModeNormal : kModeReverse;
}

void esc_touch_delay(const unsigned char* buf) {
  if (cgi_get_value(buf) != 0) return;
  if (cgi_value >= kTouchDelayMin && cgi_value <= kTouchDelayMax) {
    touch_delay = static_cast<std::int16_t>(cgi_value);
  }
}

struct EscapeRow {
  std::uint16_t sub_code;
  char name[CGI_NAME_SIZE];
  void (*action)(const unsigned char* buf);
};

constexpr EscapeRow kEscapes[] = {
    // sub-code  name                  action
    {1, "CGESC_LAMP_ON", esc_lamp_on},
    {2, "CGESC_LAMP_OFF", esc_lamp_off},
    {8, "CGESC_TC_TEXT", esc_tc_text},
    {9, "CGESC_TC_POS", esc_tc_pos},
    {10, "CGESC_IDLE_ENABLE", esc_idle_enable},
    {11, "CGESC_IDLE_DISABLE", esc_idle_disable},
    {12, "CGESC_SOUND", esc_sound},
    {13, "CGESC_SET_SOUND_REP", esc_set_sound_rep},
    {14, "CGESC_SCREEN_MODE", esc_screen_mode},
    {15, "CGESC_TOUCH_DELAY", esc_touch_delay},
    {16, "CGESC_LAMP_FLASH", esc_lamp_flash},
};

}  // namespace

std::int16_t cgi_escape(const unsigned char* buf, char* buf2) {
  if (cgi_get_value(buf) != 0) return -1;
  // Compared unsigned: a negative sub-code is never found.
  for (const EscapeRow& row : kEscapes) {
    if (row.sub_code != cgi_value) continue;
    cgi_set_name(buf2, row.name);
    row.action(buf);
    return 0;
  }
  return -1;
}
