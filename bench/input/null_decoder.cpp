// A dispatcher that only looks at the record, so the benchmark measures the
// display list and not the drawing.
#include "cgiin/cgi_decode.h"

std::uint16_t nullDecoderSum = 0;   // keeps the reads from being optimised away

std::int16_t cgi_decode(unsigned char* buf, char* buf2) {
  nullDecoderSum = static_cast<std::uint16_t>(nullDecoderSum + buf[0]);
  buf2[0] = 0;
  return 0;
}
