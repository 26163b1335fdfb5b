// Operator input as the host receives it: clicks on the touch grid, clicks
// on panel buttons, keys and characters, each read back from the far end of
// the pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgiout/events.h"
#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tests/tty/host_lines.h"
#include "tty/tty.h"
#include "windraw/panel_table.h"
#include "windraw/screen.h"

namespace tty_test {
namespace {

// With the panel hidden a 650 x 490 client puts the LCD at (5, 5)-(645, 485):
// 640 x 480 pixels, so a touch cell is 64 x 80 pixels, reckoned from the
// client's top left.
constexpr int kClientWidth = 650;
constexpr int kClientHeight = 490;
constexpr int kQuietMs = 50;   // how long "nothing more" is watched for

std::string Presses(const std::vector<std::pair<int, int>>& events) {
  std::string all;
  for (const auto& [sw, state] : events) all += SwitchLine(sw, state);
  return all;
}

class Input : public AppTest {
 protected:
  void StartAt(int width, int height, bool panel = false) {
    if (panel) WriteTlrxIni("[Brenmark Tellurix]\r\nShowButtons=1\r\n");
    Start();
    tlrx_test::ResizeClient(hWnd_, width, height);
    tlrx_test::PumpMessages();
  }
  // The host receives exactly `expected`: that much of it, and then
  // nothing more for a short while.
  void ExpectReceived(const std::string& expected) {
    std::string got = ReadHost(expected.size());
    got += ReadHost(1, kQuietMs);
    EXPECT_EQ(got, expected);
  }
};

struct TouchCase {
  const char* name;
  int x, y;
  std::vector<std::pair<int, int>> events;   // switch, state
};

void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class Touch : public Input, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(Touch, ClickReportsItsSwitches) {
  StartAt(kClientWidth, kClientHeight);
  ASSERT_TRUE(lcdRect.left == 5 && lcdRect.top == 5 && lcdRect.right == 645 &&
              lcdRect.bottom == 485);
  const TouchCase& c = GetParam();
  tlrx_test::Click(hWnd_, c.x, c.y);
  tlrx_test::PumpMessages();
  ExpectReceived(Presses(c.events));
}

// Row 3 spans y 240..319; the cell of switch 35 (column 4) x 256..319.
const TouchCase kTouches[] = {
    {"TopLeftCorner", 5, 5, {{1, 1}, {1, 0}}},
    {"BottomRightCell", 600, 450, {{60, 1}, {60, 0}}},
    {"Row3At10PercentAddsTheLeftNeighbour", 262, 280, {{35, 1}, {34, 1}, {34, 0}, {35, 0}}},
    {"Row3At90PercentAddsTheRightNeighbour", 314, 280, {{35, 1}, {36, 1}, {36, 0}, {35, 0}}},
    {"Row3At50PercentIsItsOwn", 288, 280, {{35, 1}, {35, 0}}},
    {"Row3LeftmostCellHasNoLeftNeighbour", 5, 280, {{31, 1}, {31, 0}}},
    {"Row3RightmostCellHasNoRightNeighbour", 637, 280, {{40, 1}, {40, 0}}},
    {"NearAnEdgeInRow2IsItsOwn", 259, 200, {{25, 1}, {25, 0}}},
    {"NearAnEdgeInRow4IsItsOwn", 318, 330, {{45, 1}, {45, 0}}},
    {"LastPixelRowsComputeRow6", 100, 482, {}},
    {"LastPixelColumnsComputeColumn10", 642, 100, {}},
    {"OutsideTheLcd", 2, 100, {}},
    {"BelowTheLcd", 100, 486, {}},
};

INSTANTIATE_TEST_SUITE_P(Grid, Touch, ::testing::ValuesIn(kTouches),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Input, TouchesAndResultsFromTheWindowProcedure) {
  StartAt(kClientWidth, kClientHeight);
  // A touch, and a click outside the picture, go on to default processing
  // (0); a click in the last pixel rows is kept (1). The window procedure
  // answers each as default processing does, so only the sends tell them
  // apart here: see the table above.
  EXPECT_EQ(SendMessage(hWnd_, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 482)), 0);
  ExpectReceived("");
}

TEST_F(Input, PanelButtonsReportTheirSwitch) {
  StartAt(640, 480, true);
  struct Case {
    int entry;
    int switch_num;
  };
  for (const Case& c : {Case{3, 64}, Case{22, 84}, Case{0, 61}, Case{21, 80}}) {
    const HWND b = dataButtons[c.entry].bd_hWnd;
    tlrx_test::Click(b, 2, 2);
    tlrx_test::PumpMessages();
    SCOPED_TRACE(dataButtons[c.entry].bd_zlegend);
    ExpectReceived(SwitchLine(c.switch_num, 1) + SwitchLine(c.switch_num, 0));
  }
  // A double click is one more command: one more press and release.
  SendMessage(hWnd_, WM_COMMAND, 0, MAKELPARAM(dataButtons[3].bd_hWnd, 5));
  ExpectReceived(SwitchLine(64, 1) + SwitchLine(64, 0));
  // A control that is not a panel button sends nothing.
  SendMessage(hWnd_, WM_COMMAND, 0, MAKELPARAM(hWnd_, 0));
  SendMessage(hWnd_, WM_COMMAND, 999, 0);
  ExpectReceived("");
}

struct KeyCase {
  const char* name;
  WPARAM vk;
  const char* text;   // the character the key types
  bool shift;
  std::vector<int> open;   // codes the host receives with the port open
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public Input, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, KeyReachesTheHostAsItsCodes) {
  StartAt(640, 480);
  ASSERT_TRUE(Connected());
  const KeyCase& c = GetParam();
  tlrx_test::KeyDown(hWnd_, c.vk, c.text, c.shift);
  tlrx_test::PumpMessages();
  std::string expected;
  for (int code : c.open) expected += KeyLine(code);
  ExpectReceived(expected);
}

const KeyCase kKeys[] = {
    {"BackspaceSendsTwice", VK_BACK, "\b", false, {256, 256}},
    {"TabSendsTwice", VK_TAB, "\t", false, {261, 261}},
    {"EscapeSendsTwice", VK_ESCAPE, "\x1b", false, {260, 260}},
    {"EnterSendsOnceFromItsCharacter", VK_RETURN, "\r", false, {259}},
    {"LetterA", 'A', "a", false, {97}},
    {"CapitalA", 'A', "A", true, {65}},   // the shift state adds nothing
    {"F1", VK_F1, "", false, {352}},
    {"F15", VK_F15, "", false, {366}},
    {"Left", VK_LEFT, "", false, {28}},
    {"Up", VK_UP, "", false, {30}},
    {"Right", VK_RIGHT, "", false, {29}},
    {"Down", VK_DOWN, "", false, {31}},
    {"ShiftAlone", VK_SHIFT, "", false, {257}},
    {"HomeIsNotMapped", VK_HOME, "", false, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, Keys, ::testing::ValuesIn(kKeys),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Input, CharacterTableWithThePortOpen) {
  StartAt(640, 480);
  const struct {
    BYTE ch;
    int code;
  } kChars[] = {{0x03, 259}, {0x0D, 259}, {0x08, 256}, {0x7F, 256}, {0x09, 261},
                {0x1B, 260}, {'a', 97},   {0x00, 0},   {0xFF, 255}, {0x1C, 28}};
  for (const auto& c : kChars) {
    EXPECT_EQ(SendMessage(hWnd_, WM_CHAR, c.ch, 0), 0);
    SCOPED_TRACE(c.ch);
    ExpectReceived(KeyLine(c.code));
  }
}

TEST_F(Input, WithThePortClosedCharactersAreDroppedAndKeysStillEncoded) {
  StartAt(640, 480);
  SendMessage(hWnd_, WM_COMMAND, 257, 0);   // Disconnect
  ASSERT_FALSE(Connected());
  EXPECT_FALSE(ProcessTTYCharacter(hWnd_, 'a'));
  cgi_enc_str[0] = 0;
  tlrx_test::KeyDown(hWnd_, 'A', "a");
  tlrx_test::PumpMessages();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cgi_enc_str)), "")
      << "a typed character builds no line while the port is closed";
  const std::pair<WPARAM, int> kArrows[] = {
      {VK_LEFT, 28}, {VK_UP, 30}, {VK_RIGHT, 29}, {VK_DOWN, 31}};
  for (const auto& [vk, code] : kArrows) {
    tlrx_test::KeyDown(hWnd_, vk, "");
    tlrx_test::PumpMessages();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cgi_enc_str)), KeyLine(code))
        << "arrow keys are still encoded for the port";
  }
  // Nothing reached the host, and the first thing after Connect is new.
  SendMessage(hWnd_, WM_COMMAND, 256, 0);
  ASSERT_TRUE(Connected());
  ExpectReceived("");
}

TEST_F(Input, ProcessTTYCharacterWithoutARecordSendsNothing) {
  StartAt(640, 480);
  EXPECT_FALSE(ProcessTTYCharacter(0, 'a'));
  EXPECT_TRUE(ProcessTTYCharacter(hWnd_, 'a'));
  ExpectReceived(KeyLine(97));
}

}   // namespace
}   // namespace tty_test
