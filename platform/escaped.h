// Outside text (a device path, a file name, an argument) as it may be
// quoted in a diagnostic: every control byte (ESC, newline, tab, DEL...) is
// written \xHH, so a name can neither drive the terminal nor start a line
// of its own. Header-only: the tools use it as the program does.
#pragma once

#include <string>
#include <string_view>

inline std::string platform_escaped(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  constexpr unsigned char kFirstPrintable = 0x20;
  constexpr unsigned char kDelete = 0x7f;
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < kFirstPrintable || c == kDelete) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += ch;
    }
  }
  return out;
}
