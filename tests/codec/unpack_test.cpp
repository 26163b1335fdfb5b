// Line unescaping: received lines of hex escapes become element records,
// decoded in place; malformed lines are emptied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cgiin/cgi_params.h"
#include "tests/codec/codec_support.h"

using codec_test::hex;

namespace {

struct UnpackCase {
  std::string line;
  int result;
  const char* record;   // the bytes before the record's NUL, as hex
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string High(const std::string& s) {
  std::string out;
  for (char c : s) out += static_cast<char>(static_cast<unsigned char>(c) | 0x80);
  return out;
}

// "$" and the digits, appended rather than "$" + High(...), which GCC 12 at
// -O3 misreads as an overlapping copy.
std::string Escape(const std::string& digits) {
  std::string out = "$";
  out += digits;
  return out;
}

const std::vector<UnpackCase>& UnpackCases() {
  static const std::vector<UnpackCase> cases = {
      // separators or none, either case
      {"$30 $34", 0, "30 34"},
      {"$30$34", 0, "30 34"},
      {"xx$30,;\t$34 yy", 0, "30 34"},
      {"$4a$4A$4b$ff$FF$aB", 0, "4A 4A 4B FF FF AB"},
      {"$20 $4a $60 $54 $69 $4c $66 $48 ", 0, "20 4A 60 54 69 4C 66 48"},
      // digits with bit 7 set: 0xB0-0xB9, 0xC1-0xC6, 0xE1-0xE6
      {Escape(High("3")) + "4", 0, "34"},
      {Escape(High("a") + High("F")), 0, "AF"},
      {Escape(High("9") + High("c")), 0, "9C"},
      {High(" xyz") + "$41", 0, "41"},   // bit-7 bytes outside escapes are skipped
      {"\xA4"
       "41",
       0, ""},   // "$" with bit 7 set is no escape
      // comments
      {"$30 $34 /* $41", 0, "30 34"},
      {"/*$41", 0, ""},
      {"$2f$2a$41", 0, "2F 2A 41"},   // an escaped "/*" is data
      {"$30 / * $41", 0, "30 41"},
      {"$30 */ $41", 0, "30 41"},
      {"$30 /* $4", 0, "30"},   // malformed escapes after the comment start are ignored
      {"$30 /* $", 0, "30"},
      // nothing to decode
      {"", 0, ""},
      {"hello world", 0, ""},
      // $00 ends the record where it stands
      {"$30 $00 $41", 0, "30"},
      {"$00", 0, ""},
      // 255 escapes fit, a 256th does not
      {Repeat("$41", 255), 0, nullptr},
      {Repeat("$41 ", 255) + "/* $41", 0, nullptr},
      {Repeat("$41", 256), -1, ""},
      // malformed escapes anywhere make the whole line malformed
      {"$", -1, ""},
      {"$30 $34 $", -1, ""},
      {"$30 $3", -1, ""},
      {"$3G $30", -1, ""},
      {"$G3 $30", -1, ""},
      {"$30 $3G $34", -1, ""},
      {"$30 $$34", -1, ""},
      {"$30 $ 34", -1, ""},
      {"$/*", -1, ""},   // the "$" comes before the comment start
      {"$30 $3" + High("g"), -1, ""},
      {"$3:", -1, ""},
      {"$3@", -1, ""},
      {"$3`", -1, ""},
  };
  return cases;
}

TEST(UnpackString, DecodesLinesInPlace) {
  for (const UnpackCase& c : UnpackCases()) {
    // The buffer ends at the line's NUL, so any read past it is caught.
    std::vector<unsigned char> buf(c.line.begin(), c.line.end());
    buf.push_back(0);
    const std::string label = c.line.size() > 40 ? c.line.substr(0, 40) + "..." : c.line;
    EXPECT_EQ(unpack_string(buf.data()), c.result) << label;
    const std::size_t n = std::strlen(reinterpret_cast<char*>(buf.data()));
    if (c.record != nullptr) {
      EXPECT_EQ(hex(buf.data(), n), c.record) << label;
    } else {
      EXPECT_EQ(n, 255u) << label;
      EXPECT_EQ(hex(buf.data(), n), hex(std::vector<unsigned char>(255, 0x41).data(), 255))
          << label;
    }
    if (c.result != 0) {
      EXPECT_EQ(buf[0], 0) << label << ": a malformed line is emptied";
    }
  }
}

TEST(UnpackString, ByteZeroAndLaterBytesSurviveInPlaceDecoding) {
  // Every byte value through its own escape; decoding overwrites the line
  // as it goes, three characters in for one byte out.
  std::string line;
  char esc[8];
  for (int b = 1; b < 256; ++b) {
    std::snprintf(esc, sizeof esc, (b & 1) ? "$%02x" : "$%02X", b);
    line += esc;
  }
  std::vector<unsigned char> buf(line.begin(), line.end());
  buf.push_back(0);
  ASSERT_EQ(unpack_string(buf.data()), 0);
  for (int b = 1; b < 256; ++b) ASSERT_EQ(buf[static_cast<std::size_t>(b - 1)], b);
  EXPECT_EQ(buf[255], 0);
}

TEST(Hex2Int, AcceptsDigitsWithBit7EitherWay) {
  for (int c = 0; c < 256; ++c) {
    const int low = c & 0x7F;
    int expected = -1;
    if (low >= '0' && low <= '9') expected = low - '0';
    if (low >= 'A' && low <= 'F') expected = low - 'A' + 10;
    if (low >= 'a' && low <= 'f') expected = low - 'a' + 10;
    EXPECT_EQ(hex2int(static_cast<unsigned char>(c)), expected) << c;
  }
}

TEST(SysBeep, IsSilent) { EXPECT_EQ(SysBeep(2), 0); }

}   // namespace
