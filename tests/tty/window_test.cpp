// The main window: start-up with and without a device, the connection's
// menu state, the menu bar and accelerators, the close question, resizing
// and the settings read at start-up.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

// Drives the main window from outside: keys, menu commands, resizes and host bytes go in, and the
// window state, menu flags, pixels and recorded message box texts are compared with what is
// expected. Port mappings and a settings file have to be in place before Start(), because start-up
// itself reads them and tries to connect. Commands and keys pass through the message queue, so it
// must be emptied before a result is checked. Tables feed the same steps with different ports,
// connection sequences and close answers.
constexpr UINT kConnect = 256;
constexpr UINT kDisconnect = 257;
constexpr UINT kExit = 258;
// Comparing the masked state with kGrayed demands both flags and comparing it with 0 demands
// neither, so an item with just one of them set fails either way.
constexpr UINT kGrayed = MF_GRAYED | MF_DISABLED;
// Holds 40 characters before the terminator; tests wait for sizeof kTypicalEvent - 1, the same 40,
// before they look at pixels.
constexpr char kTypicalEvent[] = "$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r";

TEST_F(AppTest, StartsWithTitleAndConnectsToTheMappedPort) {
  Start();
  char title[64] = "";
  GetWindowText(hWnd_, title, sizeof title);
  EXPECT_STREQ(title, "Brenmark Tellurix");
  EXPECT_TRUE(IsWindowVisible(hWnd_));
  EXPECT_TRUE(Connected());
  EXPECT_EQ(MenuState(kConnect) & kGrayed, kGrayed);
  EXPECT_EQ(MenuState(kDisconnect) & kGrayed, 0u);
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");

  // Timer 1 runs for the lamps.
  tlrx_test::StartRecordingMessages();
  tlrx_test::FireTimer(hWnd_, TTY_TIMER_ID);
  tlrx_test::PumpMessages();
  int timerMessages = 0;
  // Adds 1 only where window, message and timer id all match, so other messages caught by the
  // recording do not count.
  for (const auto& d : tlrx_test::StopRecordingMessages())
    timerMessages += d.hwnd == hWnd_ && d.message == WM_TIMER && d.wParam == TTY_TIMER_ID;
  EXPECT_EQ(timerMessages, 1);
}

TEST_F(AppTest, MissingDeviceFailsToConnectAndLeavesConnectEnabled) {
  // Port 2 is the one opened when there is no settings file, so this is the mapping that must lead
  // nowhere.
  MapPort(2, windir_ + "/no-such-device");
  Start();
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "Connection failed.");
  EXPECT_TRUE(IsWindow(hWnd_));
  EXPECT_FALSE(Connected());
  EXPECT_EQ(MenuState(kConnect) & kGrayed, 0u);
  EXPECT_EQ(MenuState(kDisconnect) & kGrayed, kGrayed);

  // Connect again from the menu: the same answer, the same menu.
  PostMessage(hWnd_, WM_COMMAND, kConnect, 0);
  tlrx_test::PumpMessages();
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "Connection failed.");
  EXPECT_FALSE(Connected());
  EXPECT_EQ(MenuState(kConnect) & kGrayed, 0u);
  EXPECT_EQ(MenuState(kDisconnect) & kGrayed, kGrayed);
}

// The settings file chooses the port; WIN.INI maps it to a device.
struct PortCase {
  const char* name;
  const char* tlrxIni;   // TLRX.INI contents ("" for no file)
  int mappedPort;        // the port WIN.INI maps to the pseudo-terminal; the
                         // other of COM1 and COM2 is mapped to no device
  bool connects;
};

const PortCase kPortCases[] = {
    {"NoSettingsFileOpensCom2", "", 2, true},
    {"Port1OpensCom1", "[Brenmark Tellurix]\r\nPort=1\r\n", 1, true},
    {"Port1DoesNotOpenCom2", "[Brenmark Tellurix]\r\nPort=1\r\n", 2, false},
    {"GarbagePortGivesTheDefault", "[Brenmark Tellurix]\r\nPort=abc\r\n", 2, true},
    {"OtherSectionIsIgnored", "[Other]\r\nPort=1\r\n", 2, true},
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class PortSetting : public AppTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortSetting, OpensThePortTheSettingsName) {
  const PortCase& c = GetParam();
  if (*c.tlrxIni) WriteTlrxIni(c.tlrxIni);
  const std::string missing = windir_ + "/no-such-device";
  // 3 - mappedPort is the other port: 3 - 1 = 2 and 3 - 2 = 1. Pointing it at a missing device
  // makes opening the wrong port fail visibly.
  MapPorts({{c.mappedPort, host_.slave}, {3 - c.mappedPort, missing}});
  Start();
  EXPECT_EQ(Connected(), c.connects);
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), c.connects ? "" : "Connection failed.");
}

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Settings, PortSetting, ::testing::ValuesIn(kPortCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Disconnect and Connect swap the two menu items, by command and by key.
struct ConnectionStep {
  const char* how;
  UINT command;   // 0: use the key below instead
  WPARAM vk;
  bool shift;
  bool connectedAfter;
};

void PrintTo(const ConnectionStep& s, std::ostream* os) { *os << s.how; }

// The parameter is a whole sequence, run in one window, so each step starts from the connection
// state the step before it left. Reordering steps changes what they test.
class ConnectionSteps : public AppTest,
                        public ::testing::WithParamInterface<std::vector<ConnectionStep>> {};

TEST_P(ConnectionSteps, MenuFollowsTheConnection) {
  Start();
  ASSERT_TRUE(Connected());
  for (const ConnectionStep& step : GetParam()) {
    SCOPED_TRACE(step.how);
    if (step.command != 0) {
      PostMessage(hWnd_, WM_COMMAND, static_cast<WPARAM>(step.command), 0);
    } else {
      tlrx_test::KeyDown(hWnd_, step.vk, "", step.shift);
    }
    // WinMain's loop, one message at a time, with the accelerators.
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      // A nonzero result means the key was an accelerator and has been handled; dispatching it as
      // well would deliver it twice. Posted WM_COMMAND messages are not keys and take the dispatch
      // path.
      if (!TranslateAccelerator(hWnd_, ghAccel, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    tlrx_test::PumpMessages();
    EXPECT_EQ(Connected(), step.connectedAfter);
    EXPECT_EQ(MenuState(kConnect) & kGrayed, step.connectedAfter ? kGrayed : 0u);
    EXPECT_EQ(MenuState(kDisconnect) & kGrayed, step.connectedAfter ? 0u : kGrayed);
  }
  // Covers the repeated steps too: disconnecting while disconnected, or connecting while
  // connected, must not raise a box.
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ConnectionSteps,
    ::testing::Values(
        std::vector<ConnectionStep>{{"Disconnect command", kDisconnect, 0, false, false},
                                    {"Connect command", kConnect, 0, false, true}},
        std::vector<ConnectionStep>{{"Shift+PgDn", 0, VK_NEXT, true, false},
                                    {"Shift+PgDn again", 0, VK_NEXT, true, false},
                                    {"PgUp without Shift", 0, VK_PRIOR, false, false},
                                    {"Shift+PgUp", 0, VK_PRIOR, true, true},
                                    {"Shift+PgUp while connected", 0, VK_PRIOR, true, true}}));

TEST_F(AppTest, MenuBarHoldsTheMenuAndItsItemsSendCommands) {
  Start();
  const std::vector<tlrx_test::MenuEntry> entries = tlrx_test::MenuBarEntries(hWnd_);
  ASSERT_FALSE(entries.empty());

  std::vector<std::string> texts;
  // Reads the menu bar afresh on each call, because the entries copied at the top of the test
  // would not show a later change. No value means that no such item was found.
  const auto disconnectEnabled = [&]() -> std::optional<bool> {
    for (const tlrx_test::MenuEntry& e : tlrx_test::MenuBarEntries(hWnd_))
      if (e.depth == 1 && e.text.starts_with("&Disconnect")) return e.enabled;
    return std::nullopt;
  };
  // Turns depth into a two-space indent so that one list comparison checks texts, order and
  // nesting. Separators stay unindented, which is why "-" stands flush in the expected list.
  for (const tlrx_test::MenuEntry& e : entries)
    texts.push_back(e.depth == 0 || e.text == "-" ? e.text : "  " + e.text);
  const std::vector<std::string> expected = {
      "&File",    "  &Connect\tShift+PgUp", "  &Disconnect\tShift+PgDn", "-",     "  E&xit",
      "&Display", "  &Show buttons",        "  Select &Port...",         "A&bout"};
  EXPECT_EQ(texts, expected);
  for (const tlrx_test::MenuEntry& e : entries) {
    if (e.depth == 0) {
      EXPECT_FALSE(e.qtShortcut) << e.text;
    }
  }

  ASSERT_TRUE(disconnectEnabled().has_value());
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(tlrx_test::ChooseMenuItem(hWnd_, "&Disconnect"));
  tlrx_test::PumpMessages();
  EXPECT_FALSE(Connected());
  // value_or(true) makes a vanished item fail here instead of passing as disabled.
  EXPECT_FALSE(disconnectEnabled().value_or(true));
}

// The close question, from the close button and from File Exit.
struct CloseCase {
  const char* name;
  bool byExitCommand;
  int answer;
  bool closes;
};

const CloseCase kCloseCases[] = {
    {"CloseButtonCancel", false, IDCANCEL, false},
    {"CloseButtonOk", false, IDOK, true},
    {"ExitCancel", true, IDCANCEL, false},
    {"ExitOk", true, IDOK, true},
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseQuestion : public AppTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuestion, AsksAndObeys) {
  const CloseCase& c = GetParam();
  Start();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  // Waits for the whole event, so that the pixel sampled next belongs to the finished picture and
  // not to one still being drawn.
  ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() == sizeof kTypicalEvent - 1; }));
  const unsigned before = Pixel(MapLcd(10, 20).x, MapLcd(10, 20).y);

  // The answer has to be queued before the close is requested, since the question comes up while
  // the messages are being pumped.
  tlrx_test::AnswerNextMessageBox(c.answer);
  if (c.byExitCommand) {
    PostMessage(hWnd_, WM_COMMAND, kExit, 0);
  } else {
    tlrx_test::CloseButton(hWnd_);
  }
  tlrx_test::PumpMessages();
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "OK to close window?");
  EXPECT_EQ(IsWindow(hWnd_) != FALSE, !c.closes);
  // Only a cancelled close leaves a window to examine: the connection must still be up and the
  // sampled pixel unchanged.
  if (!c.closes) {
    EXPECT_TRUE(Connected());
    EXPECT_EQ(Pixel(MapLcd(10, 20).x, MapLcd(10, 20).y), before) << "the picture stays";
  }
}

INSTANTIATE_TEST_SUITE_P(Close, CloseQuestion, ::testing::ValuesIn(kCloseCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(AppTest, ResizeReplaysThePictureAtTheNewScale) {
  Start();
  tlrx_test::ResizeClient(hWnd_, 400, 300);
  tlrx_test::PumpMessages();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() == sizeof kTypicalEvent - 1; }));
  // Kept from the small size so that the later comparison proves the mapping itself moved; without
  // it, the pixel checks could pass on a picture that was never rescaled.
  const POINT small = MapLcd(300, 200);
  ASSERT_TRUE(BlackNear(small, 1));

  tlrx_test::ResizeClient(hWnd_, 800, 600);
  tlrx_test::PumpMessages();
  const POINT a = MapLcd(10, 20), b = MapLcd(300, 200);
  ASSERT_GT(b.x, small.x + 100) << "the scale grew";
  EXPECT_EQ(Pixel(a.x, a.y), 0u);
  EXPECT_TRUE(BlackNear(b, 2));
  // Halfway between the two mapped points, so the check covers the stroke between them and not
  // just its ends.
  const POINT mid{static_cast<std::int16_t>((a.x + b.x) / 2),
                  static_cast<std::int16_t>((a.y + b.y) / 2)};
  EXPECT_TRUE(BlackNear(mid, 1));
  // The count must stay at 40; feeding the event through reception a second time would add to it.
  EXPECT_EQ(CollectedText().size(), sizeof kTypicalEvent - 1) << "replayed, not received again";
}

TEST_F(AppTest, StringTableHoldsThePortPrefixAndTheModeNames) {
  Start();
  struct Row {
    UINT id;
    // Passed to LoadString as the buffer size, though the real buffer always has 64 bytes. With 4,
    // three characters and the terminator fit, so "386 Enhanced mode" comes back as "386" with a
    // result of 3.
    int size;
    const char* text;
  };
  const Row rows[] = {
      {784, 10, "COM"},
      {769, 64, "Standard mode"},
      {770, 64, "386 Enhanced mode"},
      {771, 64, "WLO Compatibilty mode"},
      {772, 64, "Undefined mode"},
      {770, 4, "386"},   // cut to the buffer
      {999, 64, ""},     // none
  };
  for (const Row& r : rows) {
    // Starts as "x" so that the unknown id 999 passes only if LoadString writes an empty string;
    // an untouched buffer would fail.
    char buf[64] = "x";
    const int n = LoadString(kInstance, r.id, buf, r.size);
    EXPECT_STREQ(buf, r.text) << r.id;
    EXPECT_EQ(n, static_cast<int>(std::string(r.text).size()));
  }
  char notice[128] = "";
  // Only the presence of this text is checked, not its wording.
  EXPECT_GT(LoadString(kInstance, 768, notice, sizeof notice), 0);
}

}   // namespace
}   // namespace tty_test
