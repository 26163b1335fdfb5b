// The demo picture: every element it sends is well-formed and on the LCD,
// the program's display list always holds the picture from its clear on,
// and the host answers the operator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "line_check.h"
#include "tools/demo/demo_lines.h"
#include "tools/demo/demo_scene.h"

namespace {

using namespace demo;

constexpr int kRingSize = 10000;   // the program's display list
constexpr int kLampSubOn = 1, kLampSubOff = 2, kLampSubFlash = 16;

bool IsEscape(const CheckedElement& e) {
  return e.bytes.size() >= 2 && e.bytes[0] == 0x37 && e.bytes[1] == 0x20;
}

bool IsLamp(const CheckedElement& e) {
  return IsEscape(e) && e.ints.size() == 2 &&
         (e.ints[0] == kLampSubOn || e.ints[0] == kLampSubOff || e.ints[0] == kLampSubFlash);
}

void ExpectWellFormed(const Lines& lines) {
  for (const std::string& l : lines) {
    const CheckedElement e = check_line(l);
    ASSERT_EQ(e.problem, "") << l;
    for (const CheckedPoint& p : e.points) {
      ASSERT_LE(p.h, CGI_LCD_WIDTH) << l;
      ASSERT_LE(p.v, CGI_LCD_HEIGHT) << l;
    }
    if (IsLamp(e)) {
      ASSERT_GE(e.ints[1], kFirstLamp) << l;
      ASSERT_LT(e.ints[1], kFirstLamp + kLampCount) << l;
    }
  }
}

TEST(DemoScene, PictureStartsWithAClearAndIsWellFormed) {
  Scene sc;
  scene_init(sc);
  Lines lines;
  scene_picture(sc, lines, true);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "$30 $34 \r");
  ExpectWellFormed(lines);
  int clears = 0;
  std::set<int> fonts;
  for (const std::string& l : lines) {
    const CheckedElement e = check_line(l);
    if (l == "$30 $34 \r") ++clears;
    if (e.bytes.size() > 1 && e.bytes[0] == 0x32 && e.bytes[1] == 0x2C) fonts.insert(e.ints[1]);
  }
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(fonts, (std::set<int>{1, 2, 3, 4, 5}));
}

// Ten minutes of host play with an operator pressing at random: every line
// is well-formed, and the elements since the last clear always fit the
// program's display list, so a rewind rebuilds the whole picture.
TEST(DemoScene, LongRunStaysWellFormedAndWithinTheDisplayList) {
  Scene sc;
  scene_init(sc);
  Lines lines;
  scene_picture(sc, lines, true);
  std::mt19937 rng(7);
  int since_clear = 0;
  int clears = 0;
  constexpr int kTicks = 10 * 60 * kTicksPerSecond;
  for (int t = 0; t < kTicks; ++t) {
    if (rng() % 6 == 0) {
      const int sw = 1 + static_cast<int>(rng() % 84);
      scene_event(sc, Event{EventKind::SwitchPressed, sw}, lines);
      scene_event(sc, Event{EventKind::SwitchReleased, sw}, lines);
    }
    if (rng() % 40 == 0)
      scene_event(sc, Event{EventKind::Key, static_cast<int>(rng() % 400)}, lines);
    scene_tick(sc, lines);
    ExpectWellFormed(lines);
    for (const std::string& l : lines) {
      if (l == "$30 $34 \r") {
        since_clear = 0;
        ++clears;
      }
      since_clear += static_cast<int>(check_line(l).bytes.size()) + 1;
      ASSERT_LT(since_clear, kRingSize);
    }
    lines.clear();
  }
  EXPECT_GT(clears, 1);   // the picture was sent again along the way
}

// The solid areas of the LCD, one LCD unit a cell: what clears, fills and
// inverts leave (lines and text are not modelled).
struct AreaModel {
  bool ink[CGI_LCD_HEIGHT + 1][CGI_LCD_WIDTH + 1] = {};   // [row above v][column right of h]
  int fill_index = 0;
  int fill_colr[20];

  AreaModel() {
    for (int& c : fill_colr) c = 1;
  }

  void area(const CheckedElement& e, bool invert) {
    int h0 = 65535, v0 = 65535, h1 = 0, v1 = 0;
    for (const CheckedPoint& p : e.points) {
      h0 = std::min(h0, p.h), v0 = std::min(v0, p.v);
      h1 = std::max(h1, p.h), v1 = std::max(v1, p.v);
    }
    // The program widens the box one unit to the right and one unit down.
    for (int v = v0 - 1; v < v1; ++v) {
      for (int h = h0; h <= h1; ++h) {
        ASSERT_TRUE(v >= 0 && h < CGI_LCD_WIDTH) << "area off the LCD";
        ink[v][h] = invert ? !ink[v][h] : fill_colr[fill_index] == 1;
      }
    }
  }

  void apply(const std::string& line) {
    const CheckedElement e = check_line(line);
    const auto& b = e.bytes;
    if (b[0] == 0x30 && b[1] == 0x34) *this = AreaModel();
    if (b[0] == 0x32 && b[1] == 0x2D && e.ints[0] < 20) fill_colr[e.ints[0]] = e.ints[3];
    if (b[0] == 0x36 && b[1] == 0x20 && e.ints[0] >= 0 && e.ints[0] < 20) fill_index = e.ints[0];
    if (b[0] == 0x26) area(e, false);
    if (b[0] == 0x3A && b[1] == 0x37) area(e, true);
  }

  bool operator==(const AreaModel& o) const { return std::memcmp(ink, o.ink, sizeof ink) == 0; }
};

// Whatever the operator and the updates did, the picture on the LCD is the
// one the host would send afresh from the same state.
TEST(DemoScene, UpdatesLeaveTheLcdAsAFreshPictureWouldDrawIt) {
  Scene sc;
  scene_init(sc);
  Lines lines;
  scene_picture(sc, lines, true);
  AreaModel shown;
  std::mt19937 rng(11);
  for (int t = 1; t <= 3000; ++t) {
    if (rng() % 3 == 0) {
      const int sw = 1 + static_cast<int>(rng() % 84);
      scene_event(sc, Event{EventKind::SwitchPressed, sw}, lines);
    }
    scene_tick(sc, lines);
    for (const std::string& l : lines) shown.apply(l);
    lines.clear();
    if (t % 97 == 0) {
      Scene copy = sc;
      Lines fresh;
      scene_picture(copy, fresh, false);
      AreaModel redrawn;
      for (const std::string& l : fresh) redrawn.apply(l);
      ASSERT_TRUE(shown == redrawn) << "after " << t << " ticks";
    }
  }
}

TEST(DemoScene, LampsCycleOnOffAndFlashing) {
  Scene sc;
  scene_init(sc);
  Lines lines;
  scene_picture(sc, lines, true);
  const std::size_t picture = lines.size();
  for (int t = 0; t < 30 * kTicksPerSecond; ++t) scene_tick(sc, lines);
  std::set<int> subs;
  std::set<int> lamps_switched_on_later;
  for (std::size_t i = picture; i < lines.size(); ++i) {
    const CheckedElement e = check_line(lines[i]);
    if (!IsLamp(e)) continue;
    subs.insert(e.ints[0]);
    if (e.ints[0] == kLampSubOn) lamps_switched_on_later.insert(e.ints[1]);
  }
  EXPECT_EQ(subs, (std::set<int>{kLampSubOn, kLampSubOff, kLampSubFlash}));
  EXPECT_GE(lamps_switched_on_later.size(), 3u);   // the lit lamp moves on
}

TEST(DemoScene, FlashAllFlashesEveryLampAndNoneCycles) {
  Scene sc;
  scene_init(sc);
  scene_flash_all(sc);
  Lines lines;
  scene_picture(sc, lines, true);
  std::set<int> flashing;
  for (const std::string& l : lines) {
    const CheckedElement e = check_line(l);
    if (IsLamp(e)) {
      EXPECT_EQ(e.ints[0], kLampSubFlash) << l;
      flashing.insert(e.ints[1]);
    }
  }
  EXPECT_EQ(flashing.size(), static_cast<std::size_t>(kLampCount));
  const std::size_t picture = lines.size();
  for (int t = 0; t < 60 * kTicksPerSecond; ++t) scene_tick(sc, lines);
  ASSERT_GT(lines.size(), picture);   // the meters and the counter still move
  for (std::size_t i = picture; i < lines.size(); ++i)
    EXPECT_FALSE(IsLamp(check_line(lines[i]))) << lines[i];
  ExpectWellFormed(lines);
}

// Where the program reports a click (650 x 490 window, no panel: the LCD at
// (5, 5)..(645, 485), two pixels a unit), the host inverts the cell that
// holds the click.
TEST(DemoScene, TouchCellsLieUnderTheProgramsTouchGrid) {
  for (int s = 1; s <= kGridCells; ++s) {
    const Box b = touch_cell(s);
    ASSERT_EQ(b.h1 - b.h0, 32);
    ASSERT_EQ(b.v1 - b.v0, 40);
    const double hc = (b.h0 + b.h1) / 2.0, vc = (b.v0 + b.v1) / 2.0;
    const double x = hc * 2 + 5, y = (CGI_LCD_HEIGHT - vc) * 2 + 5;
    const int row = static_cast<int>(y / 480 * 6), col = static_cast<int>(x / 640 * 10);
    EXPECT_EQ(row * 10 + col + 1, s);
  }
}

struct Answer {
  int switch_num;
  const char* first_answer;   // the host's first line in reply
};

TEST(DemoScene, OperatorPressesGetAnAnswer) {
  const Answer cases[] = {
      {12, "$3a $37 $61 $40 $65 $41 $61 $5f $66 $48 \r"},   // invert cell 12
      {61, "$37 $20 $41 $61 $5c \r"},                       // REW: lamp 60 on
      {63, "$37 $20 $42 $61 $5e \r"},                       // PLAY, lit at start: lamp 62 off
      {84, "$37 $20 $42 $62 $53 \r"},                       // indicator, flashing: off
  };
  for (const Answer& c : cases) {
    Scene sc;
    scene_init(sc);
    Lines lines;
    scene_event(sc, Event{EventKind::SwitchPressed, c.switch_num}, lines);
    ASSERT_FALSE(lines.empty()) << c.switch_num;
    EXPECT_EQ(lines.front(), c.first_answer) << c.switch_num;
    ExpectWellFormed(lines);
    Lines released;
    scene_event(sc, Event{EventKind::SwitchReleased, c.switch_num}, released);
    EXPECT_TRUE(released.empty()) << c.switch_num;
  }
}

TEST(DemoScene, SecondPressUndoesTheFirst) {
  Scene sc;
  scene_init(sc);
  Lines first, second;
  scene_event(sc, Event{EventKind::SwitchPressed, 75}, first);
  scene_event(sc, Event{EventKind::SwitchPressed, 75}, second);
  EXPECT_EQ(first.front(), "$37 $20 $41 $62 $4a \r");    // lamp 74 on
  EXPECT_EQ(second.front(), "$37 $20 $42 $62 $4a \r");   // and off again
  Lines a, b;
  scene_event(sc, Event{EventKind::SwitchPressed, 33}, a);
  scene_event(sc, Event{EventKind::SwitchPressed, 33}, b);
  EXPECT_EQ(a.front(), b.front());   // inverting twice restores the cell
}

TEST(DemoScene, TheChaserLeavesALampTheOperatorTookOver) {
  Scene sc;
  scene_init(sc);
  Lines lines;
  scene_event(sc, Event{EventKind::SwitchPressed, 79}, lines);   // lamp 78, on the chaser's round
  lines.clear();
  for (int t = 0; t < 60 * kTicksPerSecond; ++t) scene_tick(sc, lines);
  for (const std::string& l : lines) {
    const CheckedElement e = check_line(l);
    if (IsLamp(e)) {
      EXPECT_NE(e.ints[1], 78) << l;
    }
  }
}

TEST(DemoScene, TheLastEventIsShownOnTheLcd) {
  Scene sc;
  scene_init(sc);
  Lines lines;
  scene_event(sc, Event{EventKind::Key, 65}, lines);
  bool shown = false;
  for (const std::string& l : lines) shown = shown || check_line(l).text == "key 65";
  EXPECT_TRUE(shown);
}

}   // namespace
