// Integer and point parameters of an element record, read at the cursor
// cgi_ptr. An integer is a run of bytes: the first carries the sign and four
// bits of magnitude, each following one five more, bit 0x20 saying another
// byte follows. All arithmetic is unsigned 16-bit.
#include <cstdint>

#include "cgiin/cgi_cursor.h"
#include "cgiin/cgi_params.h"

std::uint16_t cgi_ptr;
std::uint16_t cgi_value;
CGI_Point cgi_pt;

namespace {

constexpr unsigned char kMore = 0x20;        // another byte follows
constexpr unsigned char kSign = 0x10;        // first byte: the value is negative
constexpr unsigned char kFirstBits = 0x0F;   // first byte: top four magnitude bits
constexpr unsigned char kNextBits = 0x1F;    // following bytes: five magnitude bits
constexpr int kNextShift = 5;

}   // namespace

int cgi_get_value(const unsigned char* buf) {
  cgi_value = 0;
  unsigned char b = cgi_record_byte(buf);
  if (b == 0) return -1;
  const bool negative = (b & kSign) != 0;
  cgi_value = b & kFirstBits;
  ++cgi_ptr;
  while (b & kMore) {
    b = cgi_record_byte(buf);
    if (b == 0) return -1;   // cut short: the cursor stays on the NUL
    // Longer runs than the host's encoder writes keep their low 16 bits.
    cgi_value = static_cast<std::uint16_t>((cgi_value << kNextShift) + (b & kNextBits));
    ++cgi_ptr;
  }
  if (negative) cgi_value = static_cast<std::uint16_t>(0u - cgi_value);
  return 0;
}

int cgi_get_point(const unsigned char* buf) {
  int result = cgi_get_value(buf);
  if (result != 0) return result;
  cgi_pt.h = cgi_value;
  result = cgi_get_value(buf);
  if (result != 0) return result;
  cgi_pt.v = cgi_value;
  return 0;
}
