// wsprintf: the forms the system formats, the widths and flags, and the
// bound of the destination array that is never overstepped.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace {

// Formats into an array of N through the template, as the system does.
template <std::size_t N = 64, typename... Args>
std::string Fmt(const char* format, Args... args) {
  char buf[N];
  std::memset(buf, 'Z', sizeof buf);
  const int n = wsprintf(buf, format, args...);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
  return buf;
}

struct Row {
  const char* expected;
  std::string got;
};

TEST(Wsprintf, FormsTheSystemUses) {
  const DWORD freeKb = 4000000000u;
  const unsigned char bPort = 2;
  const Row rows[] = {
      {"COM2", Fmt("%s%d", "COM", bPort)},
      {"COM12", Fmt("%s%d", "COM", 12)},
      {"7", Fmt("%d", 7)},
      {"<CE-1024>", Fmt("<CE-%d>", 0x0400)},
      {"<CE--32768>", Fmt("<CE-%d>", static_cast<std::int16_t>(-32768))},
      {"Microsoft Windows v.3.1", Fmt("Microsoft Windows v.%d.%d", 3, 1)},
      {"TLRX  v.03.01.000", Fmt("TLRX  v.%02d.%02d.%03d", 3, 1, 0)},
      {"4000000000 KB Free", Fmt("%lu KB Free", freeKb)},
      {"93%", Fmt("%d%%", 93u)},
      {"-5", Fmt("%ld", -5)},
      {"ffffffff", Fmt("%x", -1)},
      {"ffffffffffffffff", Fmt("%lx", -1L)},
      {"ABCDEF", Fmt("%X", 0xABCDEF)},
      {"0a", Fmt("%02x", 10)},
      {"x", Fmt("%c", 'x')},
      {"100%", Fmt("100%%")},
      {"%", Fmt("%")},
      {"q", Fmt("%q")},   // any other character after % prints as it stands
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected);
}

TEST(Wsprintf, WidthPrecisionAndFlags) {
  const Row rows[] = {
      {"   42", Fmt("%5d", 42)},
      {"42   |", Fmt("%-5d|", 42)},
      {"00042", Fmt("%05d", 42)},
      {"-0042", Fmt("%05d", -42)},
      {"  -42", Fmt("%5d", -42)},
      {"  007", Fmt("%5.3d", 7)},
      {"007  |", Fmt("%-5.3d|", 7)},
      {"", Fmt("%.0d", 0)},
      {"abc", Fmt("%.3s", "abcdef")},
      {"   ab", Fmt("%5.2s", "abcdef")},
      {"ab   |", Fmt("%-5s|", "ab")},
      {"(null)", Fmt("%s", static_cast<const char*>(nullptr))},
      {"-2147483648", Fmt("%d", INT_MIN)},
      {"-9223372036854775808", Fmt("%ld", LONG_MIN)},
      {"18446744073709551615", Fmt("%lu", ULONG_MAX)},
      {"4294967295", Fmt("%u", UINT_MAX)},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected);
}

TEST(Wsprintf, MismatchedOrMissingArgumentsNeverReadPastWhatWasPassed) {
  const Row rows[] = {
      {"(null) 0", Fmt("%s %d")},
      {"0", Fmt("%d", "text")},
      {"(null)", Fmt("%s", 5)},
      {"-1", Fmt("%d", 0x1FFFFFFFFLL)},   // %d takes the low 32 bits, as an int
      {"8589934591", Fmt("%ld", 0x1FFFFFFFFLL)},
      {"4294967295", Fmt("%lu", 0xFFFFFFFFu)},   // a 32-bit DWORD given to %lu
      {"1 2", Fmt("%d %d", 1, 2, 3)},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected);
}

TEST(Wsprintf, HugeWidthIsHeldToTheArray) {
  EXPECT_EQ(Fmt<8>("%999999999999d", 1), "       ");
  EXPECT_EQ(Fmt<8>("%.999999999999d", 1), "0000000");
}

// The destination array sits between guard bytes that must survive.
struct Guarded {
  char before[8];
  char buf[12];   // the "<CE-%d>" buffer: the longest text, eleven characters and the NUL
  char after[8];
};

TEST(Wsprintf, NeverWritesPastTheArray) {
  const struct {
    const char* format;
    long long value;
    const char* expected;
  } cases[] = {
      {"<CE-%d>", -32768, "<CE--32768>"},              // exactly fits
      {"<CE-%d>", INT_MIN, "<CE--214748"},             // cut at the bound
      {"%lu%lu%lu", 1234567890123LL, "12345678901"},   // cut inside a number
      {"%30s", 0, "           "},                      // cut inside padding
  };
  for (const auto& c : cases) {
    Guarded g;
    std::memset(&g, 0x5A, sizeof g);
    int n = 0;
    if (std::strstr(c.format, "%30s") != nullptr) {
      n = wsprintf(g.buf, c.format, "x");
    } else if (std::strstr(c.format, "%lu") != nullptr) {
      n = wsprintf(g.buf, c.format, c.value, c.value, c.value);
    } else {
      n = wsprintf(g.buf, c.format, static_cast<int>(c.value));
    }
    EXPECT_STREQ(g.buf, c.expected) << c.format;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    for (char b : g.before) EXPECT_EQ(b, 0x5A);
    for (char a : g.after) EXPECT_EQ(a, 0x5A);
  }
}

TEST(Wsprintf, SizeZeroWritesNothingAndSizeOneOnlyTheNul) {
  char buf[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(wsprintf_bounded(buf, 0, "%d", 123), 0);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(wsprintf_bounded(buf, 1, "%d", 123), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], 'b');
}

TEST(Wsprintf, CVarargsFormTakesCTypes) {
  char buf[64];
  EXPECT_EQ(wsprintf_bounded(buf, sizeof buf, "%d|%u|%ld|%lu|%x|%lx|%c|%s", -1, 3u, -4L, 5UL, 255u,
                             0x123456789UL, 'q', "str"),
            28);
  EXPECT_STREQ(buf, "-1|3|-4|5|ff|123456789|q|str");
}

TEST(Wsprintf, UnsignedCharArrayDestination) {
  unsigned char buf[6];
  EXPECT_EQ(wsprintf(buf, "%s", "abcdefgh"), 5);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "abcde");
}

}   // namespace
