// Send side of the element stream: integer parameters and the packing of
// an element into an outbound line of hex escapes ended by CR.
//
// Neither call checks its buffer: the caller gives room for what is
// written (at most 4 bytes per integer, CGI_LINE_SIZE bytes for a line).
#pragma once

#include <cstdint>

inline constexpr int CGI_LINE_SIZE = 256;   // work area: 255 characters and a NUL

// Writes the shortest encoding of data at buf[pos] (1 to 4 bytes, each with
// bit 6 set); returns the index after the last byte. -32768 is written as
// 0x50. No terminator is written; nothing before pos changes.
int cgi_add_int(unsigned char* buf, int pos, std::int16_t data);
// Replaces the NUL-terminated element in data_str (at least CGI_LINE_SIZE
// bytes) by its line: "$%02x " per byte, then CR. An element too long for a
// 255-character line (more than 63 bytes) is cut to the whole bytes that
// fit. comm_str is not used. Returns 0.
int pack_string(unsigned char* data_str, unsigned char* comm_str);
