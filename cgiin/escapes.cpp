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
constexpr std::uint16_t kNormalScreen = 1;   // the host's mode value for normal video
constexpr std::int16_t kModeNormal = 0;
constexpr std::int16_t kModeReverse = 1;
constexpr std::uint16_t kTouchDelayMin = 1;
constexpr std::uint16_t kTouchDelayMax = 99;

void lamp(const unsigned char* buf, std::int16_t state) {
  if (cgi_get_value(buf) == 0) set_lamp(static_cast<std::int16_t>(cgi_value), state);
}

void escLampOn(const unsigned char* buf) { lamp(buf, kLampOn); }
void escLampOff(const unsigned char* buf) { lamp(buf, kLampOff); }
void escLampFlash(const unsigned char* buf) { lamp(buf, kLampFlashing); }

// TC text is drawn at tc_point in text bundle 0 and must leave the host's
// pen position, text bundle and clip window as they were.
void escTcText(const unsigned char* buf) {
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

void escTcPos(const unsigned char* buf) {
  cgi_get_point(buf);   // a short point leaves cgi_pt as the read left it
  tc_point = cgi_pt;
}

void escIdleEnable(const unsigned char*) { idle_enable = 1; }
void escIdleDisable(const unsigned char*) { idle_enable = 0; }

void escSound(const unsigned char* buf) {
  cgi_get_value(buf);   // the tone number is read; no sound is made
}

void escSetSoundRep(const unsigned char* buf) { set_sound_rep(buf); }

void escScreenMode(const unsigned char* buf) {
  if (cgi_get_value(buf) != 0) return;
  display_mode = cgi_value == kNormalScreen ? kModeNormal : kModeReverse;
}

void escTouchDelay(const unsigned char* buf) {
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
    {1, "CGESC_LAMP_ON", escLampOn},
    {2, "CGESC_LAMP_OFF", escLampOff},
    {8, "CGESC_TC_TEXT", escTcText},
    {9, "CGESC_TC_POS", escTcPos},
    {10, "CGESC_IDLE_ENABLE", escIdleEnable},
    {11, "CGESC_IDLE_DISABLE", escIdleDisable},
    {12, "CGESC_SOUND", escSound},
    {13, "CGESC_SET_SOUND_REP", escSetSoundRep},
    {14, "CGESC_SCREEN_MODE", escScreenMode},
    {15, "CGESC_TOUCH_DELAY", escTouchDelay},
    {16, "CGESC_LAMP_FLASH", escLampFlash},
};

}   // namespace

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
