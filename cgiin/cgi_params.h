// Receive side of the element stream: a line of hex escapes becomes an
// element record, and the parameter readers walk a record with the cursor
// cgi_ptr.
//
// A record is at most 255 bytes and a NUL. A read that meets the record's
// NUL fails and leaves cgi_ptr on it, so every later read of the same
// record fails too.
#pragma once

#include <cstdint>

#include "cgiin/cgi_types.h"

inline constexpr int CGI_MAX_RECORD = 255;   // bytes of one element record, NUL excluded
inline constexpr int CGI_MAX_STRING = 128;   // characters of one string parameter
inline constexpr int CGI_TEMP_STR_SIZE = 1024;
inline constexpr unsigned char CGI_SOS = 0x98;   // string start
inline constexpr unsigned char CGI_ST = 0x9C;    // string end

extern std::uint16_t cgi_ptr;                       // index of the next unread byte of the record
extern std::uint16_t cgi_value;                     // last integer read, two's complement
extern CGI_Point cgi_pt;                            // last point read
extern unsigned char temp_str[CGI_TEMP_STR_SIZE];   // last string read, NUL-terminated

// Decodes the line in buf in place into an element record. 0, or -1 when the
// line is malformed (buf is then emptied).
int unpack_string(unsigned char* buf);
// 0..15 for a hex digit character (bit 7 ignored), else -1.
int hex2int(unsigned char in_data);
// Warning hook for a malformed line; silent. Returns 0.
int SysBeep(int j);
// One integer at cgi_ptr into cgi_value. 0, or -1 when the record ends first.
int cgi_get_value(const unsigned char* buf);
// Two integers into cgi_pt.h and cgi_pt.v. 0, or the first failing result;
// a failure of the second read leaves h new and v old.
int cgi_get_point(const unsigned char* buf);
// The string parameter at cgi_ptr into temp_str, then drawn with
// draw_string while both enable flags are set. Always 0.
int cgi_extract_string(const unsigned char* buf);
