// Whatever bytes arrive: every record stays inside its buffer, the cursor
// inside its record, the indices inside the tables, and each record either
// is an element (0, its name written) or is not (-1, "CGI_DECODE").
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "tests/codec/codec_support.h"
#include "tests/codec/recorder.h"

namespace {

bool IndexOk(std::int16_t i) { return i >= 0 && i < 20; }

// Carries out buf (NUL at len) and checks what must hold after any record.
void DecodeChecked(std::vector<unsigned char>& buf, std::size_t len, const std::string& what) {
  char name[CGI_NAME_SIZE];
  std::memset(name, 'x', sizeof name);
  const std::int16_t result = cgi_decode(buf.data(), name);
  ASSERT_LE(cgi_ptr, len) << what;
  ASSERT_NE(std::memchr(name, 0, sizeof name), nullptr) << what;
  ASSERT_EQ(result == -1, std::strcmp(name, "CGI_DECODE") == 0) << what << " " << name;
  ASSERT_TRUE(IndexOk(line_index) && IndexOk(marker_index) && IndexOk(text_index) &&
              IndexOk(fill_index))
      << what;
  ASSERT_LE(std::strlen(reinterpret_cast<const char*>(temp_str)), 128u) << what;
  ASSERT_TRUE(touch_delay >= 1 && touch_delay <= 99) << what;
}

TEST(BadInput, EveryTwoByteRecord) {
  codec_test::fresh_interpreter();
  for (int b0 = 0; b0 < 256; ++b0) {
    for (int b1 = 0; b1 < 256; ++b1) {
      std::vector<unsigned char> buf = {static_cast<unsigned char>(b0),
                                        static_cast<unsigned char>(b1), 0};
      DecodeChecked(buf, std::strlen(reinterpret_cast<const char*>(buf.data())),
                    codec_test::hex(buf.data(), 2));
    }
  }
}

// A fixed pseudo-random stream, so a failure names a reproducible case.
struct Lcg {
  std::uint32_t state;
  unsigned next(unsigned n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
};

TEST(BadInput, RandomLinesThroughUnescapingAndDispatch) {
  codec_test::fresh_interpreter();
  Lcg rng{20240601u};
  // Characters that matter to the unescaper, mixed with anything at all.
  const char special[] = "$$$$/*0123456789abcdefABCDEF";
  for (int round = 0; round < 20000; ++round) {
    const std::size_t len = rng.next(2001);
    std::vector<unsigned char> line(len + 1, 0);
    for (std::size_t i = 0; i < len; ++i) {
      line[i] = rng.next(3) ? static_cast<unsigned char>(special[rng.next(sizeof special - 1)])
                            : static_cast<unsigned char>(1 + rng.next(255));
    }
    const std::string what = "round " + std::to_string(round);
    const int r = unpack_string(line.data());
    const std::size_t n = std::strlen(reinterpret_cast<const char*>(line.data()));
    ASSERT_TRUE(r == 0 || (r == -1 && n == 0)) << what;
    ASSERT_LE(n, 255u) << what;
    DecodeChecked(line, n, what);
    if (round % 64 == 0) codec_test::calls().clear();
  }
}

TEST(BadInput, RandomRecordsOfAnyLength) {
  // The dispatcher may be handed any NUL-terminated buffer, not only what
  // the unescaper makes: records longer than 255 bytes, every byte value.
  codec_test::fresh_interpreter();
  Lcg rng{7u};
  const unsigned char openers[][2] = {{0x20, 0},    {0x23, 0},    {0x26, 0},    {0x32, 0x25},
                                      {0x32, 0x2C}, {0x37, 0x20}, {0x3A, 0x37}, {0x35, 0x20}};
  for (int round = 0; round < 20000; ++round) {
    const std::size_t len = 1 + rng.next(600);
    std::vector<unsigned char> buf(len + 1, 0);
    for (std::size_t i = 0; i < len; ++i) buf[i] = static_cast<unsigned char>(1 + rng.next(255));
    const auto& op = openers[rng.next(sizeof openers / sizeof openers[0])];
    buf[0] = op[0];
    if (op[1] != 0 && len > 1) buf[1] = op[1];
    DecodeChecked(buf, len, "round " + std::to_string(round));
    if (round % 64 == 0) codec_test::calls().clear();
  }
}

TEST(BadInput, ABufferLongerThanTheCursorCanReachEndsWhereTheCursorDoes) {
  // 70000 one-byte integers after a fill area opcode: the 16-bit cursor
  // stops at its last position instead of wrapping to the record's start.
  codec_test::fresh_interpreter();
  std::vector<unsigned char> buf(70002, 0x45);
  buf[0] = 0x26;
  buf[70001] = 0;
  char name[CGI_NAME_SIZE];
  EXPECT_EQ(cgi_decode(buf.data(), name), 0);
  EXPECT_EQ(cgi_ptr, UINT16_MAX);
  EXPECT_EQ(codec_test::calls(), std::vector<std::string>{"fill_rect(5,5 5,5)"});
}

TEST(BadInput, ALongLineOfHalfEscapesIsRejectedWhole) {
  for (const char* tail : {"$", "$4", "$4G", "$G4"}) {
    // 100 good escapes spread over a line near the collector's 2000.
    std::string line;
    for (int i = 0; i < 100; ++i) line += "$41" + std::string(16, ' ');
    line += tail;
    std::vector<unsigned char> good(line.begin(),
                                    line.end() - static_cast<long>(std::strlen(tail)));
    good.push_back(0);
    ASSERT_EQ(unpack_string(good.data()), 0) << "without the tail the line is good";
    std::vector<unsigned char> buf(line.begin(), line.end());
    buf.push_back(0);
    EXPECT_EQ(unpack_string(buf.data()), -1) << tail;
    EXPECT_EQ(buf[0], 0) << tail;
  }
}

}   // namespace
