// Integer parameters both ways: the encoder's shortest forms, the reader's
// leniency, points, and the packing of an element into an outbound line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cgiin/cgi_params.h"
#include "cgiout/cgi_encode.h"
#include "tests/codec/codec_support.h"

using codec_test::hex;
using codec_test::record;

namespace {

struct EncodeCase {
  int value;
  const char* bytes;
};

// Every row of the encoder's table, at both ends of its range, plus the
// worked examples.
const EncodeCase kEncodeCases[] = {
    {0, "40"},
    {5, "45"},
    {15, "4F"},
    {16, "60 50"},
    {31, "60 5F"},
    {32, "61 40"},
    {61, "61 5D"},
    {100, "63 44"},
    {260, "68 44"},
    {511, "6F 5F"},
    {512, "60 70 40"},
    {1023, "60 7F 5F"},
    {1024, "61 60 40"},
    {16383, "6F 7F 5F"},
    {16384, "60 70 60 40"},
    {32767, "60 7F 7F 5F"},
    {-1, "51"},
    {-15, "5F"},
    {-16, "70 50"},
    {-100, "73 44"},
    {-512, "70 70 40"},
    {-1024, "71 60 40"},
    {-32767, "70 7F 7F 5F"},
    {-32768, "50"},   // outside the encoder's range: reads back as 0
};

TEST(CgiAddInt, WritesTheShortestForm) {
  for (const EncodeCase& c : kEncodeCases) {
    unsigned char buf[8];
    std::memset(buf, 0xEE, sizeof buf);
    const int end = cgi_add_int(buf, 2, static_cast<std::int16_t>(c.value));
    EXPECT_EQ(hex(buf + 2, static_cast<std::size_t>(end - 2)), c.bytes) << c.value;
    EXPECT_EQ(buf[end], 0xEE) << c.value << ": no terminator is written";
    EXPECT_EQ(buf[1], 0xEE) << c.value << ": nothing before pos";
  }
}

TEST(CgiAddInt, EveryValueReadsBackWithTheSameByteCount) {
  for (int v = -32767; v <= 32767; ++v) {
    unsigned char buf[8] = {};
    buf[0] = 0x20;   // an opcode byte ahead of the integer
    const int end = cgi_add_int(buf, 1, static_cast<std::int16_t>(v));
    buf[end] = 0;
    cgi_ptr = 1;
    ASSERT_EQ(cgi_get_value(buf), 0) << v;
    ASSERT_EQ(static_cast<std::int16_t>(cgi_value), v);
    ASSERT_EQ(cgi_ptr, end) << v;
    for (int i = 1; i < end; ++i) ASSERT_EQ(buf[i] & 0xC0, 0x40) << v << ": bit 7 clear, bit 6 set";
  }
}

struct ReadCase {
  const char* record;   // bytes from cgi_ptr 0
  int result;
  int value;    // cgi_value as signed 16-bit
  int cursor;   // cgi_ptr after the read
};

const ReadCase kReadCases[] = {
    {"5F", 0, -15, 1},
    {"60 50", 0, 16, 2},
    {"60 61 60 40", 0, 1024, 4},   // leading zero group: longer than the encoder's form
    {"60 60 60 60 45", 0, 5, 5},   // any number of zero groups
    {"50", 0, 0, 1},               // negative zero
    {"70 40", 0, 0, 2},            // negative zero, two bytes
    {"C5", 0, 5, 1},               // bits 6 and 7 are not tested
    {"05", 0, 5, 1},
    {"2F 3F BF 3F 01", 0, -31, 5},   // 24 bits of magnitude keep their low 16: 0xFFE1
    {"6F 7F 7F 5F", 0, -1, 4},       // magnitude 0x7FFFF keeps its low 16 bits
    {"61 45 43", 0, 37, 2},          // bytes after the integer are left unread
    {"", -1, 0, 0},                  // record end: the cursor does not move
    {"61", -1, 1, 1},                // cut short: the cursor stays on the NUL
    {"61 60", -1, 32, 2},
};

TEST(CgiGetValue, ReadsLeniently) {
  for (const ReadCase& c : kReadCases) {
    auto buf = record(c.record);
    cgi_ptr = 0;
    cgi_value = 0xBEEF;
    EXPECT_EQ(cgi_get_value(buf.data()), c.result) << c.record;
    if (c.result == 0) {
      EXPECT_EQ(static_cast<std::int16_t>(cgi_value), c.value) << c.record;
    }
    EXPECT_EQ(cgi_ptr, c.cursor) << c.record;
  }
}

TEST(CgiGetValue, EveryReadAfterACutShortOneFails) {
  auto buf = record("45 61");
  cgi_ptr = 0;
  ASSERT_EQ(cgi_get_value(buf.data()), 0);
  ASSERT_EQ(cgi_get_value(buf.data()), -1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cgi_get_value(buf.data()), -1);
    EXPECT_EQ(cgi_ptr, 2);
  }
}

struct PointCase {
  const char* record;
  int result;
  int h, v;
  int cursor;
};

TEST(CgiGetPoint, ReadsHThenVAndKeepsWhatAFailedReadLeft) {
  const PointCase cases[] = {
      {"4A 60 54", 0, 10, 20, 3},
      {"69 4C 66 48", 0, 300, 200, 4},
      {"51 51", 0, 65535, 65535, 2},   // -1 arrives as its two's complement
      {"4A", -1, 10, 7, 1},            // second integer missing: h new, v old
      {"4A 61", -1, 10, 7, 2},         // second integer cut short
      {"", -1, 3, 7, 0},               // nothing: the point stays as it was
      {"61", -1, 3, 7, 1},
  };
  for (const PointCase& c : cases) {
    auto buf = record(c.record);
    cgi_ptr = 0;
    cgi_pt = {3, 7};
    EXPECT_EQ(cgi_get_point(buf.data()), c.result) << c.record;
    EXPECT_EQ(cgi_pt.h, c.h) << c.record;
    EXPECT_EQ(cgi_pt.v, c.v) << c.record;
    EXPECT_EQ(cgi_ptr, c.cursor) << c.record;
  }
}

struct PackCase {
  const char* element;
  std::string line;
};

TEST(PackString, WritesDollarTwoLowerCaseDigitsAndASpacePerByteThenCR) {
  const PackCase cases[] = {
      {"37 20 41 61 5D 42", "$37 $20 $41 $61 $5d $42 \r"},   // switch 61 pressed
      {"20 4A 60 54 69 4C 66 48", "$20 $4a $60 $54 $69 $4c $66 $48 \r"},
      {"FF 80 0A", "$ff $80 $0a \r"},
      {"", "\r"},
  };
  for (const PackCase& c : cases) {
    unsigned char buf[CGI_LINE_SIZE] = {};
    auto element = record(c.element);
    std::memcpy(buf, element.data(), element.size());
    EXPECT_EQ(pack_string(buf, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), c.line) << c.element;
  }
}

TEST(PackString, SwitchEventGoesOutAsItsTwentyFiveBytes) {
  unsigned char buf[CGI_LINE_SIZE] = {0x37, 0x20, 0x41, 0x61, 0x5D, 0x42, 0};
  pack_string(buf, nullptr);
  EXPECT_EQ(hex(buf, std::strlen(reinterpret_cast<char*>(buf))),
            "24 33 37 20 24 32 30 20 24 34 31 20 24 36 31 20 24 35 64 20 24 34 32 20 0D");
}

TEST(PackString, CutsAnElementTooLongForTheLineToTheWholeBytesThatFit) {
  // 63 bytes make 252 characters and the CR; a 64th would pass 255.
  for (int n : {62, 63, 64, 200, 255}) {
    unsigned char buf[CGI_LINE_SIZE];
    std::memset(buf, 0x41, sizeof buf);
    buf[n] = 0;
    pack_string(buf, nullptr);
    const int kept = n < 63 ? n : 63;
    const std::size_t len = std::strlen(reinterpret_cast<char*>(buf));
    EXPECT_EQ(len, static_cast<std::size_t>(kept * 4 + 1)) << n;
    EXPECT_LE(len, 255u) << n;
    EXPECT_EQ(buf[len - 1], '\r') << n;
  }
}

TEST(PackString, ALineReceivedBackGivesTheSameElement) {
  unsigned char element[CGI_LINE_SIZE] = {};
  int end = 0;
  element[end++] = 0x37;
  element[end++] = 0x20;
  for (int v : {0, 61, -5, 32767, -32767, 1000})
    end = cgi_add_int(element, end, static_cast<std::int16_t>(v));
  element[end] = 0;
  unsigned char line[CGI_LINE_SIZE];
  std::memcpy(line, element, sizeof line);
  pack_string(line, nullptr);
  line[std::strlen(reinterpret_cast<char*>(line)) - 1] = 0;   // the line collector drops the CR
  ASSERT_EQ(unpack_string(line), 0);
  EXPECT_EQ(hex(line, std::strlen(reinterpret_cast<char*>(line))),
            hex(element, static_cast<std::size_t>(end)));
}

}   // namespace
