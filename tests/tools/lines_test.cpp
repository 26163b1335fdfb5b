// The demo host's element lines, byte for byte, and its reading of the
// program's event lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "line_check.h"
#include "tools/demo/demo_elements.h"
#include "tools/demo/demo_lines.h"
#include "tools/demo/demo_scene.h"

namespace {

using namespace demo;

// Checks both directions of the demo host's line code. Built lines are compared with literal wire
// text and read back by check_line, which has its own decoder. The integer reader gets the
// writer's output as well as bytes written by hand, and describe_line gets whole event lines and
// must return both the words and the event. The tests are tables of cases run in a loop, with the
// failing case named in most messages.
struct LineCase {
  const char* what;
  std::string line;
  const char* expected;
};

TEST(DemoLines, BuiltLinesMatchTheWireFormat) {
  const Pt polyline[] = {{10, 20}, {300, 200}};
  // Values up to 15 fit one byte, so 10 is $4a; larger ones continue in groups of five bits, so
  // 300 is $69 $4c (9 * 32 + 12) and lamp 60 is $61 $5c (1 * 32 + 28).
  const LineCase cases[] = {
      {"polyline (10, 20) to (300, 200)", line_polyline(polyline, 2),
       "$20 $4a $60 $54 $69 $4c $66 $48 \r"},
      {"clear", line_clear(), "$30 $34 \r"},
      {"text AB at (10, 20)", line_text(Pt{10, 20}, "AB"), "$23 $4a $60 $54 $98 $41 $42 $9c \r"},
      {"fill of the one unit at point (10, 10)", line_fill(Box{10, 9, 11, 10}),
       "$26 $4a $4a $4a $4a \r"},
      {"invert touch cell 12 (row 1, column 1)", line_invert(touch_cell(12)),
       "$3a $37 $61 $40 $65 $41 $61 $5f $66 $48 \r"},
      {"clip window over the whole LCD", line_set_window(Box{0, 0, 320, 240}),
       "$32 $25 $40 $40 $69 $5f $67 $50 \r"},
      {"line bundle 1: width 2, ink", line_line_rep(1, 0, 2, 1), "$32 $2a $41 $40 $42 $41 \r"},
      {"text bundle 2: Times 24 centred", line_text_rep(2, 2, 1, 3),
       "$32 $2c $42 $42 $40 $40 $40 $41 $60 $52 $40 $41 $43 \r"},
      {"line index 3", line_line_index(3), "$35 $20 $43 \r"},
      {"fill index 1", line_fill_index(1), "$36 $20 $41 \r"},
      {"text index 5", line_text_index(5), "$35 $30 $45 \r"},
      {"lamp 60 on (switch 61)", line_lamp(60, 1), "$37 $20 $41 $61 $5c \r"},
      {"lamp 62 off (switch 63)", line_lamp(62, 0), "$37 $20 $42 $61 $5e \r"},
      {"lamp 83 flashing (the indicator)", line_lamp(83, 2), "$37 $20 $60 $50 $62 $53 \r"},
      {"time-code position (12, 20)", line_tc_pos(Pt{12, 20}), "$37 $20 $49 $4c $60 $54 \r"},
      {"time-code text TC", line_tc_text("TC"), "$37 $20 $48 $98 $54 $43 $9c \r"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(c.line, c.expected) << c.what;
    EXPECT_EQ(check_line(c.line).problem, "") << c.what;
  }
}

TEST(DemoLines, ElementsTooLongForOneLineAreRefused) {
  Pt many[kMaxPolylinePoints + 1];
  // 300 and 200 need two bytes each. With one opcode byte, 15 such points make 61 bytes or 61 * 4
  // + 1 = 245 characters, and a sixteenth would pass 255.
  for (int i = 0; i <= kMaxPolylinePoints; ++i) many[i] = Pt{300, 200};   // 4 bytes a point
  // A refusal is an empty string, not a shortened line.
  EXPECT_EQ(line_polyline(many, kMaxPolylinePoints + 1), "");
  const std::string longest = line_polyline(many, kMaxPolylinePoints);
  EXPECT_EQ(check_line(longest).problem, "");
  EXPECT_LE(longest.size(), 255u);
  // At four characters a byte, 70 letters alone take 280 characters, more than the 255 a line may
  // have.
  const std::string text(70, 'x');
  EXPECT_EQ(line_text(Pt{1, 1}, text.c_str()), "");
}

TEST(DemoLines, EveryIntegerReadsBackAsWritten) {
  // Covers the values whose magnitude fits 15 bits; -32768 is left out.
  for (int v = -32767; v <= 32767; ++v) {
    Element el;
    el_begin(el, kOpPolyline);
    el_int(el, static_cast<std::int16_t>(v));
    // The reader is given no length, so a zero byte after the element marks its end. Reading
    // starts at 1, behind the opcode.
    el.bytes[el.len] = 0;
    Reader rd{el.bytes, 1};
    std::uint16_t got = 0;
    ASSERT_TRUE(read_int(rd, got)) << v;
    // The reader delivers unsigned 16 bits: -15 arrives as 65521 and needs the cast to compare
    // equal.
    ASSERT_EQ(static_cast<std::int16_t>(got), v);
    // The reader must stop exactly where the writer did, or the next parameter would be read from
    // the wrong byte.
    ASSERT_EQ(rd.pos, el.len) << v;
  }
}

// A record's bytes without the closing zero; value counts only when ok is true.
struct ReadCase {
  std::vector<unsigned char> bytes;
  bool ok;
  std::int16_t value;
};

TEST(DemoLines, IntegerReaderTakesWhatTheProgramTakes) {
  // 0x5F has the sign bit and 15. In 0x60 0x50 the second byte's 0x10 is no sign but part of the
  // value, hence 16. The four-byte case runs 0, 1, 32, 1024.
  const ReadCase cases[] = {
      {{0x5F}, true, -15},
      {{0x60, 0x50}, true, 16},
      {{0x60, 0x61, 0x60, 0x40}, true, 1024},   // a leading zero group
      {{0x50}, true, 0},                        // negative zero
      {{0x61}, false, 0},                       // cut short by the record's end
      {{}, false, 0},
  };
  for (const ReadCase& c : cases) {
    // Zeroed and longer than the longest case, so that the bytes copied in are followed by the end
    // mark.
    unsigned char rec[8] = {};
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!c.bytes.empty()) std::memcpy(rec, c.bytes.data(), c.bytes.size());
    Reader rd{rec, 0};
    std::uint16_t got = 0;
    EXPECT_EQ(read_int(rd, got), c.ok);
    if (c.ok) {
      EXPECT_EQ(static_cast<std::int16_t>(got), c.value);
    }
  }
}

struct WordsCase {
  const char* line;   // as received, without the line end
  const char* words;
  EventKind kind;
};

TEST(DemoLines, ProgramLinesAreReadInWords) {
  const WordsCase cases[] = {
      {"$37 $20 $41 $61 $5d $42 ", "switch 61 pressed", EventKind::SwitchPressed},
      {"$37 $20 $42 $61 $5d $42 ", "switch 61 released", EventKind::SwitchReleased},
      {"$37 $20 $41 $4c $40 ", "switch 12 pressed", EventKind::SwitchPressed},
      {"$37 $20 $45 $68 $44 $42 ", "key 260", EventKind::Key},
      {"$37$20$45$62$41$42", "key 65", EventKind::Key},
      {"$37 $20 $45 $62 $41 $42 /* $41", "key 65", EventKind::Key},
      {"$37 $20 $43 $57 $42 ", "dial -7", EventKind::Dial},
      {"$37 $20 $44 $42 ", "idle", EventKind::Idle},
      {"$37 $20 $41", "element 37 20 41 (not an event)", EventKind::None},
      {"$30 $34 ", "element 30 34 (not an event)", EventKind::None},
      {"$37 $2", "malformed line", EventKind::None},
      {"$37 $2G", "malformed line", EventKind::None},
      {"hello", "empty element", EventKind::None},
  };
  for (const WordsCase& c : cases) {
    // Starts with a kind that the malformed cases do not expect, so that None has to be written by
    // describe_line itself.
    Event ev{EventKind::Idle, -1};
    EXPECT_EQ(describe_line(c.line, static_cast<int>(std::strlen(c.line)), &ev), c.words) << c.line;
    EXPECT_EQ(ev.kind, c.kind) << c.line;
  }
}

TEST(DemoLines, TheSwitch61LineOnTheWireIsRead) {
  // The 25 bytes the program writes for switch 61 pressed, line end included.
  const unsigned char wire[] = {0x24, 0x33, 0x37, 0x20, 0x24, 0x32, 0x30, 0x20, 0x24,
                                0x34, 0x31, 0x20, 0x24, 0x36, 0x31, 0x20, 0x24, 0x35,
                                0x64, 0x20, 0x24, 0x34, 0x32, 0x20, 0x0D};
  Event ev{};
  // One less than the array's 25 bytes leaves out the CR, as describe_line takes a line without
  // its end.
  const std::string words = describe_line(reinterpret_cast<const char*>(wire),
                                          static_cast<int>(sizeof wire) - 1, &ev);
  EXPECT_EQ(words, "switch 61 pressed");
  EXPECT_EQ(ev.value, 61);
}

}   // namespace
