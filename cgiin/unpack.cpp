// Line unescaping: a received line of "$hh" hex escapes becomes an element
// record, decoded in place. Everything outside a hex escape is skipped, and
// a plain "/*" comments out the rest of the line.
#include <cstdint>

#include "cgiin/cgi_params.h"

namespace {

constexpr unsigned char kEscape = '$';
constexpr unsigned char kCommentSlash = '/';
constexpr unsigned char kCommentStar = '*';
constexpr unsigned char kBit7 = 0x80;
constexpr unsigned char kLetterBit = 0x40;   // at or above: a letter, after bit 7 is cleared
constexpr unsigned char kCaseBit = 0x20;     // lower case letters have it

// A malformed line is emptied, so the display list drops it.
int rejectLine(unsigned char* buf) {
  SysBeep(2);
  buf[0] = 0;
  return -1;
}

}   // namespace

int SysBeep(int /*j*/) {
  // The host only ever gets to see the line dropped; there is nothing to sound.
  return 0;
}

int hex2int(unsigned char in_data) {
  // The host's line may arrive with bit 7 set on any character.
  unsigned char c = static_cast<unsigned char>(in_data & ~kBit7);
  if (c >= kLetterBit) {
    c = static_cast<unsigned char>(c & ~kCaseBit);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  if (c >= '0' && c <= '9') return c - '0';
  return -1;
}

int unpack_string(unsigned char* buf) {
  // Three characters in make one byte out, so the output index never
  // overtakes the input index and the line can be decoded in place.
  std::size_t in = 0;
  int out = 0;
  bool comment = false;
  for (; buf[in] != 0; ++in) {
    const unsigned char c = buf[in];
    if (c == kEscape && !comment) {
      const int high = hex2int(buf[in + 1]);   // buf[in] is not the NUL
      if (high < 0) return rejectLine(buf);
      const int low = hex2int(buf[in + 2]);   // buf[in + 1] was a digit, not the NUL
      if (low < 0 || out >= CGI_MAX_RECORD) return rejectLine(buf);
      buf[out++] = static_cast<unsigned char>(high * 16 + low);
      in += 2;
    } else if (c == kCommentSlash && !comment && buf[in + 1] == kCommentStar) {
      comment = true;
    }
  }
  buf[out] = 0;
  return 0;
}
