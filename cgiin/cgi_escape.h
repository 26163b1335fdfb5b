// Private to cgiin: the escape element and the pieces of the dispatcher it
// shares with the element table.
#pragma once

#include <cstdint>

#include "cgiin/cgi_decode.h"

// Name buffer contents while no element has been recognised.
inline constexpr char CGI_NO_NAME[CGI_NAME_SIZE] = "CGI_DECODE";

// Carries out a CGOP_ESCAPE whose sub-code starts at cgi_ptr: writes the
// sub-code's name into buf2 and returns 0, or -1 for a missing or unknown
// sub-code (buf2 untouched then).
std::int16_t cgi_escape(const unsigned char* buf, char* buf2);

// Copies a name of the element or escape table into the caller's buffer.
void cgi_set_name(char* buf2, const char (&name)[CGI_NAME_SIZE]);
