// Windows-1252, the code page the old desktop's keyboard typed in: the byte
// a Unicode character is typed as. The host reads key codes 0..255 as
// bytes of this code page.
//
// 0x00..0x7F and 0xA0..0xFF are the same numbers in both; 0x80..0x9F hold
// 27 typographic characters and the euro (see cp1252.cpp), and U+0080..
// U+009F, the C1 controls, have no byte at all.
#pragma once

// The byte (0..255) that types c, or kNoCp1252Byte when the code page has
// none (the character cannot be typed to the host).
inline constexpr int kNoCp1252Byte = -1;
int platform_cp1252_byte(char32_t c);
