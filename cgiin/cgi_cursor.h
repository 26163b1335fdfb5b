// Private to cgiin: the one way the readers fetch the byte under cgi_ptr.
#pragma once

#include <cstdint>

#include "cgiin/cgi_params.h"

// The byte of the record under cgi_ptr. The cursor is 16 bits wide, so its
// last position counts as the record's end: on a buffer longer than the
// cursor can reach, reads fail there instead of wrapping to the start.
inline unsigned char cgi_record_byte(const unsigned char* buf) {
  constexpr std::uint16_t kCursorEnd = UINT16_MAX;
  return cgi_ptr == kCursorEnd ? 0 : buf[cgi_ptr];
}
