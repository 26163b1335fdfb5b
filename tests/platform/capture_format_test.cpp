// The capture format: every byte value round-trips through a record, the
// records of a session read back in order with their line numbers,
// malformed captures stop at their line with what is wrong (a raw byte
// where the format writes \xHH too), and a capture cut anywhere in its
// last record reads without that record, with one warning.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/capture_format.h"

namespace {

using platform_capture::Kind;
using platform_capture::Record;

// The loop variable is an int so that it can reach 256 and end the loop; an unsigned char would
// wrap from 255 to 0. The string is built by push_back, so the zero byte at its front counts as
// data and the size is 256.
std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

TEST(CaptureFormat, EveryByteRoundTripsAndTheLineHoldsNoControlCharacter) {
  // Each value alone (first and last position alike), then all of them.
  std::vector<std::string> payloads;
  // The count-and-character constructor gives a string of size 1 even for byte 0, where a C string
  // would be empty.
  for (int b = 0; b < 256; ++b) payloads.emplace_back(1, static_cast<char>(b));
  payloads.push_back(AllBytes());
  payloads.push_back("$30 $34 ");   // a trailing space survives an editor
  // The payload is six characters that look like an escape: a space, a backslash, x, 4, 1 and a
  // backslash. They must come back as they are and not as the letter A.
  payloads.push_back(" \\x41\\");
  for (const std::string& p : payloads) {
    for (Kind k : {Kind::Received, Kind::Sent}) {
      Record r;
      // Larger than 32 bits can hold, so a time cut to 32 bits anywhere on the way would fail the
      // comparison below.
      r.ms = 123456789012ULL;
      r.kind = k;
      r.bytes = p;
      const std::string line = platform_capture::FormatRecord(r);
      ASSERT_EQ(line.back(), '\n');
      // ParseLine is given the line without its newline. The assertion before this makes sure that
      // the newline is what is dropped.
      const std::string body = line.substr(0, line.size() - 1);
      // Bytes from 0x80 up fail this test whether char is signed (they are negative) or unsigned
      // (they are above 0x7E).
      for (char c : body) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << int(c);
      // Payloads ending in a space, such as "$30 $34 ", must therefore have that last space
      // written in some other form.
      EXPECT_NE(body.back(), ' ');
      Record back;
      std::string why;
      ASSERT_EQ(platform_capture::ParseLine(body, &back, &why), 1) << why << " in " << body;
      EXPECT_EQ(back.ms, r.ms);
      EXPECT_EQ(back.kind, k);
      EXPECT_EQ(back.bytes, p);
    }
  }
}

// Pins the exact text. Printable bytes and the spaces between them stand as themselves, so a plain
// search for "$4a" finds the element; only the carriage return is written as backslash and r.
TEST(CaptureFormat, ElementLinesStaySearchable) {
  Record r;
  r.ms = 12;
  r.kind = Kind::Received;
  r.bytes = "$30 $34 \r$20 $4a \r";
  EXPECT_EQ(platform_capture::FormatRecord(r), "12 rx $30 $34 \\r$20 $4a \\r\n");
}

TEST(CaptureFormat, SessionReadsBackInOrder) {
  const std::string text = std::string(platform_capture::kHeader) +
                           "\n# a comment\n\n"
                           "0 open /dev/pts/7\n"
                           "5 rx $30 $34 \\r\n"
                           "5 tx \\x11\n"
                           "9 error -32768\n"
                           "10 close\r\n";
  std::vector<Record> rs;
  std::vector<int> lines;
  std::string error;
  ASSERT_TRUE(platform_capture::ParseCapture(text, "s.cap", &rs, &error, &lines)) << error;
  // Stops here on a wrong count, since the checks below index up to rs[4].
  ASSERT_EQ(rs.size(), 5u);
  EXPECT_EQ(rs[0].kind, Kind::Open);
  EXPECT_EQ(rs[0].bytes, "/dev/pts/7");
  EXPECT_EQ(rs[1].kind, Kind::Received);
  EXPECT_EQ(rs[1].bytes, "$30 $34 \r");
  EXPECT_EQ(rs[2].kind, Kind::Sent);
  EXPECT_EQ(rs[2].bytes, "\x11");
  EXPECT_EQ(rs[3].kind, Kind::Error);
  EXPECT_EQ(rs[3].errorWord, -32768);
  EXPECT_EQ(rs[4].kind, Kind::Close);
  EXPECT_EQ(rs[4].ms, 10u);
  // One entry for each record, in step with rs; the comment and the blank line are counted but get
  // no entry.
  EXPECT_EQ(lines, (std::vector<int>{4, 5, 6, 7, 8}));
}

struct BadCase {
  const char* name;
  const char* body;    // after the header line (line 1)
  const char* error;   // the whole message
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const BadCase kBad[] = {
    {"no_time", "rx $30\n", "c.cap:2: a record starts with the milliseconds"},
    {"no_space", "12rx $30\n", "c.cap:2: a space must follow the milliseconds"},
    {"huge_time", "99999999999999999999999 rx $30\n", "c.cap:2: milliseconds out of range"},
    {"unknown_mark", "0 rx a\n1 say hello\n", "c.cap:3: unknown mark \"say\""},
    {"no_bytes", "0 rx\n", "c.cap:2: rx needs bytes"},
    {"empty_bytes", "0 tx \n", "c.cap:2: tx needs bytes"},
    {"lone_backslash", "0 rx ab\\\n", "c.cap:2: a backslash ends the line"},
    {"bad_hex", "0 rx \\x4g\n", "c.cap:2: \\x needs two hexadecimal digits"},
    {"short_hex", "0 rx \\x4\n", "c.cap:2: \\x needs two hexadecimal digits"},
    {"unknown_escape", "0 rx \\q\n", "c.cap:2: unknown escape \\q"},
    {"open_no_device", "0 open\n", "c.cap:2: open needs the device"},
    {"close_with_text", "0 close now\n", "c.cap:2: close takes nothing after it"},
    {"error_not_number", "0 error x\n", "c.cap:2: error needs a word from -32768 to 32767"},
    {"error_too_big", "0 error 40000\n", "c.cap:2: error needs a word from -32768 to 32767"},
    {"time_back", "10 rx a\n# fine\n9 rx b\n", "c.cap:4: time goes back from 10 ms"},
};

class BadCapture : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCapture, StopsAtItsLine) {
  const BadCase& c = GetParam();
  const std::string text = std::string(platform_capture::kHeader) + "\n" + c.body;
  std::vector<Record> rs;
  std::string error;
  // The error is compared whole, so a change to the wording, the name in front or the line number
  // fails the case.
  EXPECT_FALSE(platform_capture::ParseCapture(text, "c.cap", &rs, &error));
  EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Capture, BadCapture, ::testing::ValuesIn(kBad),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CaptureFormat, HeaderComesFirst) {
  std::vector<Record> rs;
  std::string error;
  EXPECT_FALSE(platform_capture::ParseCapture("0 rx $30\n", "x.txt", &rs, &error));
  // rfind with position 0 can match only at the start, so this checks the beginning of the message
  // and leaves the rest free.
  EXPECT_EQ(error.rfind("x.txt:1: not a capture", 0), 0u) << error;
  EXPECT_FALSE(platform_capture::ParseCapture("", "x.txt", &rs, &error));
  EXPECT_FALSE(platform_capture::ReadCapture("/nonexistent/dir/x.cap", &rs, &error));
  EXPECT_EQ(error, "/nonexistent/dir/x.cap: No such file or directory");
}

// The payload alone is kMaxLineChars long, and "0 rx " adds five characters, so the whole line is
// over the limit.
TEST(CaptureFormat, OverlongLineIsRefused) {
  const std::string text = std::string(platform_capture::kHeader) + "\n0 rx " +
                           std::string(platform_capture::kMaxLineChars, 'a') + "\n";
  std::vector<Record> rs;
  std::string error;
  EXPECT_FALSE(platform_capture::ParseCapture(text, "c.cap", &rs, &error));
  EXPECT_EQ(error, "c.cap:2: line too long");
}

TEST(CaptureFormat, ARawByteWhereTheFormatWritesAnEscapeIsAnError) {
  // Every byte the writer never puts raw into a record, in an rx record's
  // bytes and in an open record's device; the line end is what ends it.
  const char kHexDigits[] = "0123456789abcdef";
  int tried = 0;
  for (int b = 0; b < 256; ++b) {
    if ((b >= 0x20 && b <= 0x7E) || b == '\n') continue;
    const std::string hex = {kHexDigits[b >> 4], kHexDigits[b & 0xF]};
    const std::string want = "c.cap:3: a raw byte 0x" + hex + " where the format writes \\x" + hex;
    for (const char* mark : {"rx", "open"}) {
      const std::string text = std::string(platform_capture::kHeader) + "\n0 rx $30\n1 " + mark +
                               " a" + static_cast<char>(b) + "b\n";
      std::vector<Record> rs;
      std::string error;
      EXPECT_FALSE(platform_capture::ParseCapture(text, "c.cap", &rs, &error)) << b;
      EXPECT_EQ(error, want) << mark << " " << b;
      EXPECT_EQ(rs.size(), 1u);
      ++tried;
    }
  }
  EXPECT_EQ(tried, 2 * (256 - 95 - 1));
}

TEST(CaptureFormat, ACaptureCutInItsLastRecordReadsWithoutIt) {
  // A crash or a full disk stops the writer anywhere in a record: in its
  // time, its mark, or an escape. Every cut of the last record keeps the
  // records before it, with one warning naming its line.
  const std::string before = std::string(platform_capture::kHeader) +
                             "\n# started\n0 open /dev/pts/1\n12 rx $30 $34 \\r\n";
  const std::string last = "530 rx $37 \\x1b\\xe9\\r";
  for (const std::string end : {"\n", "\r\n"}) {
    for (std::size_t cut = 0; cut <= last.size() + end.size(); ++cut) {
      const std::string whole = last + end;
      const std::string text = before + whole.substr(0, cut);
      std::vector<Record> rs;
      std::vector<int> lines;
      std::string error;
      std::string warning = "left over";
      ASSERT_TRUE(platform_capture::ParseCapture(text, "c.cap", &rs, &error, &lines, &warning))
          << cut << ": " << error;
      const bool whole_record = cut >= last.size() + (end == "\n" ? 1 : 2);
      // Cut before its first byte: no last line at all. Cut between its CR
      // and LF: its line end is not all there either.
      const bool dropped = cut > 0 && !whole_record;
      EXPECT_EQ(rs.size(), whole_record ? 3u : 2u) << cut;
      EXPECT_EQ(warning, dropped ? "c.cap:5: the last line has no line end (the capture was cut "
                                   "short); dropped"
                                 : "")
          << cut;
      EXPECT_EQ(rs[1].bytes, "$30 $34 \r");
      EXPECT_EQ(lines.back(), whole_record ? 5 : 4);
    }
  }
}

TEST(CaptureFormat, ACutCommentOrHeaderIsNoRecordLost) {
  const std::string header = platform_capture::kHeader;
  struct Case {
    std::string text;
    bool reads;
  };
  const Case cases[] = {
      {header, true},                  // the header alone, its line end not written
      {header + "\n# star", true},     // a comment carries nothing
      {header.substr(0, 10), false},   // no header: not a capture
  };
  for (const Case& c : cases) {
    std::vector<Record> rs;
    std::string error;
    std::string warning;
    EXPECT_EQ(platform_capture::ParseCapture(c.text, "c.cap", &rs, &error, nullptr, &warning),
              c.reads)
        << c.text;
    EXPECT_EQ(warning, "") << c.text;
    EXPECT_TRUE(rs.empty());
  }
}

// What a reader refuses before parsing: a file over the limit, a device
// that never ends, a directory. The limit is given small here; the readers
// use kMaxCaptureBytes.
TEST(CaptureFormat, LargeEndlessOrDirectoryInputIsRefused) {
  const std::string small = ::testing::TempDir() + "capture_limit_" + std::to_string(getpid()) +
                            ".cap";
  {
    std::ofstream f(small, std::ios::binary);
    f << platform_capture::kHeader << "\n0 rx $30 $34 \\r\n";
  }
  const std::size_t size = std::strlen(platform_capture::kHeader) + 17;
  struct Case {
    std::string path;
    std::size_t limit;
    std::string error;   // "" reads
  };
  const Case cases[] = {
      {small, size, ""},
      {small, size - 1,
       small + ": larger than " + std::to_string(size - 1) + " bytes, the most a capture holds"},
      {"/dev/zero", 1 << 20, "/dev/zero: larger than 1048576 bytes, the most a capture holds"},
      {"/", 1 << 20, "/: Is a directory"},
  };
  for (const Case& c : cases) {
    std::string text = "left over";
    std::string error;
    const bool ok = platform_capture::ReadWholeFile(c.path, &text, &error, c.limit);
    EXPECT_EQ(ok, c.error.empty()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(text.size(), ok ? size : 0u) << c.path;
    std::vector<Record> rs;
    EXPECT_EQ(platform_capture::ReadCapture(c.path, &rs, &error, nullptr, nullptr, c.limit), ok)
        << error;
    EXPECT_EQ(rs.size(), ok ? 1u : 0u);
  }
  std::remove(small.c_str());
}

}   // namespace
