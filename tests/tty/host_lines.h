// Element lines as they travel on the wire, built with the program's own
// encoder: what the host sends, and what the program answers for a switch.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "cgiout/cgi_encode.h"

namespace tty_test {

// The line of an element: its opcode bytes, then each integer encoded.
inline std::string HostLine(std::initializer_list<unsigned char> opcode,
                            std::initializer_list<std::int16_t> ints) {
  unsigned char element[CGI_LINE_SIZE] = {};
  unsigned char work[CGI_LINE_SIZE] = {};
  int pos = 0;
  for (unsigned char b : opcode) element[pos++] = b;
  for (std::int16_t v : ints) pos = cgi_add_int(element, pos, v);
  element[pos] = 0;
  pack_string(element, work);
  return reinterpret_cast<const char*>(element);
}

// What the host reads for a switch pressed (state 1) or released (0).
inline std::string SwitchLine(int switch_num, int state) {
  return HostLine({0x37, 0x20}, {static_cast<std::int16_t>(state == 1 ? 1 : 2),
                                 static_cast<std::int16_t>(switch_num),
                                 static_cast<std::int16_t>(switch_num < 60 ? 0 : 2)});
}

// What the host reads for a key code.
inline std::string KeyLine(int code) {
  return HostLine({0x37, 0x20}, {5, static_cast<std::int16_t>(code), 2});
}

}   // namespace tty_test
