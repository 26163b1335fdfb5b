// Outbound events: operator input as escape elements written to the port.
#pragma once

#include <cstdint>

inline constexpr int CGI_ENC_SIZE = 255;

extern unsigned char cgi_enc_str[CGI_ENC_SIZE];      // the last line sent
extern unsigned char cgi_comout_str[CGI_ENC_SIZE];

int cgi_switch_change(std::int16_t switch_num, std::int16_t state);   // state 1 pressed
int cgi_dial_motion(std::int16_t dial_motion);
int cgi_kb_event(std::int16_t keycode);
int cgi_send_idle();
