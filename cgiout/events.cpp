// Outbound events: each operator event becomes one escape element (opcode
// 37 20, an event code, the event's data, a trailing integer), is packed
// into a line in cgi_enc_str and written to the port by sendModem.
#include "cgiout/events.h"

#include "cgiout/cgi_encode.h"
#include "tty/tty.h"

unsigned char cgi_enc_str[CGI_ENC_SIZE];
unsigned char cgi_comout_str[CGI_ENC_SIZE];

namespace {

// The escape opcode, two bytes.
constexpr unsigned char kEscapeOpcode0 = 0x37;
constexpr unsigned char kEscapeOpcode1 = 0x20;

// Event codes: the first integer of every outbound escape.
constexpr std::int16_t kEventSwitchPressed = 1;
constexpr std::int16_t kEventSwitchReleased = 2;
constexpr std::int16_t kEventDialMotion = 3;
constexpr std::int16_t kEventIdle = 4;
constexpr std::int16_t kEventKey = 5;

// Trailing integers: touch-grid switches (below 60) carry 0, everything
// else 2.
constexpr std::int16_t kTrailerTouch = 0;
constexpr std::int16_t kTrailerOther = 2;
constexpr std::int16_t kFirstNonTouchSwitch = 60;

constexpr int kMaxEventInts = 3;   // code, data, trailer

// Builds the element from its integers, packs it and sends the line.
int sendEvent(const std::int16_t* ints, int count) {
  int pos = 0;
  cgi_enc_str[pos++] = kEscapeOpcode0;
  cgi_enc_str[pos++] = kEscapeOpcode1;
  for (int i = 0; i < count && i < kMaxEventInts; ++i) {
    pos = cgi_add_int(cgi_enc_str, pos, ints[i]);
  }
  cgi_enc_str[pos] = 0;
  pack_string(cgi_enc_str, cgi_comout_str);
  sendModem(cgi_enc_str);
  return 0;
}

}   // namespace

int cgi_switch_change(std::int16_t switch_num, std::int16_t state) {
  const std::int16_t ints[] = {
      state == 1 ? kEventSwitchPressed : kEventSwitchReleased,
      switch_num,
      switch_num < kFirstNonTouchSwitch ? kTrailerTouch : kTrailerOther,
  };
  return sendEvent(ints, 3);
}

int cgi_dial_motion(std::int16_t dial_motion) {
  const std::int16_t ints[] = {kEventDialMotion, dial_motion, kTrailerOther};
  return sendEvent(ints, 3);
}

int cgi_kb_event(std::int16_t keycode) {
  const std::int16_t ints[] = {kEventKey, keycode, kTrailerOther};
  return sendEvent(ints, 3);
}

int cgi_send_idle() {
  const std::int16_t ints[] = {kEventIdle, kTrailerOther};
  return sendEvent(ints, 2);
}
