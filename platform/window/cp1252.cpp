// The Unicode characters of Windows-1252's bytes 0x80..0x9F. The bytes
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined and so are not here.
#include "platform/window/cp1252.h"

namespace {

struct Cp1252Row {
  char32_t unicode;
  unsigned char byte;
};

constexpr Cp1252Row kHighRows[] = {
    // character     byte
    {U'\u20AC', 0x80},   // euro sign
    {U'\u201A', 0x82},   // single low-9 quotation mark
    {U'\u0192', 0x83},   // f with hook
    {U'\u201E', 0x84},   // double low-9 quotation mark
    {U'\u2026', 0x85},   // horizontal ellipsis
    {U'\u2020', 0x86},   // dagger
    {U'\u2021', 0x87},   // double dagger
    {U'\u02C6', 0x88},   // modifier circumflex
    {U'\u2030', 0x89},   // per mille sign
    {U'\u0160', 0x8A},   // S with caron
    {U'\u2039', 0x8B},   // single left angle quotation mark
    {U'\u0152', 0x8C},   // ligature OE
    {U'\u017D', 0x8E},   // Z with caron
    {U'\u2018', 0x91},   // left single quotation mark
    {U'\u2019', 0x92},   // right single quotation mark
    {U'\u201C', 0x93},   // left double quotation mark
    {U'\u201D', 0x94},   // right double quotation mark
    {U'\u2022', 0x95},   // bullet
    {U'\u2013', 0x96},   // en dash
    {U'\u2014', 0x97},   // em dash
    {U'\u02DC', 0x98},   // small tilde
    {U'\u2122', 0x99},   // trade mark sign
    {U'\u0161', 0x9A},   // s with caron
    {U'\u203A', 0x9B},   // single right angle quotation mark
    {U'\u0153', 0x9C},   // ligature oe
    {U'\u017E', 0x9E},   // z with caron
    {U'\u0178', 0x9F},   // Y with diaeresis
};

constexpr char32_t kC1First = 0x80;   // U+0080..U+009F: C1 controls, no byte
constexpr char32_t kLatin1First = 0xA0;
constexpr char32_t kLatin1Last = 0xFF;

}   // namespace

int platform_cp1252_byte(char32_t c) {
  if (c < kC1First) return static_cast<int>(c);
  if (c >= kLatin1First && c <= kLatin1Last) return static_cast<int>(c);
  for (const Cp1252Row& row : kHighRows)
    if (row.unicode == c) return row.byte;
  return kNoCp1252Byte;
}
