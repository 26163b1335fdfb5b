// Outbound events: the operator's input as escape elements written to the
// port. Each call builds one element in cgi_enc_str (the escape opcode
// 37 20, an event code, the event's data, a trailing integer, each in the
// shortest integer encoding), packs it there into a line of "$hh " escapes
// ended by CR (pack_string), and hands the line to sendModem, which writes
// it while the main window's port is open and drops it otherwise.
//
// Every call returns 0, whether or not the line went out: the host sends
// no acknowledgement, and nothing here waits for one.
#pragma once

#include <cstdint>

inline constexpr int CGI_ENC_SIZE = 255;

extern unsigned char cgi_enc_str[CGI_ENC_SIZE];      // the last line sent
extern unsigned char cgi_comout_str[CGI_ENC_SIZE];   // handed to pack_string, which ignores it

// A switch pressed (state 1: event code 1) or released (any other state:
// code 2). The trailer is 0 for the touch grid's switches (numbers below
// 60) and 2 for every other switch.
int cgi_switch_change(std::int16_t switch_num, std::int16_t state);
// A dial turned by dial_motion steps (code 3, trailer 2).
int cgi_dial_motion(std::int16_t dial_motion);
// A key code (code 5, trailer 2).
int cgi_kb_event(std::int16_t keycode);
// The idle event: code 4 and the trailer 2, no data.
int cgi_send_idle();
