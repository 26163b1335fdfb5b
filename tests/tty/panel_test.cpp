// The panel in the running program: the button table and its windows, the
// layout, lamps and flashing with the focus they take, the buttons' pixels,
// and showing and hiding the panel with the setting it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tests/tty/host_lines.h"
#include "tty/tty.h"
#include "windraw/lamps.h"
#include "windraw/panel_state.h"
#include "windraw/panel_table.h"
#include "windraw/screen.h"

namespace tty_test {
namespace {

constexpr int kButtons = 23;
constexpr int kIndicator = 22;   // the round indicator's entry
constexpr int kRew = 0;          // "<<\rREW", switch 61
constexpr int kStop = 3;         // "STOP", switch 64
constexpr int kCue0 = 8;         // "Cue 0", a small key lit in grey
constexpr int kGlideBack = 18;   // "Glide\rBack", switch 83, lamp 82

constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kLightGrey = 0xC0C0C0;   // the stock light grey brush
constexpr unsigned kDarkGrey = 0x404040;    // the stock dark grey brush

unsigned Rgb(int r, int g, int b) { return static_cast<unsigned>((r << 16) | (g << 8) | b); }

class Panel : public AppTest {
 protected:
  // The program with the panel shown (or not), at a client size.
  void StartWithPanel(bool shown, int width = 640, int height = 480) {
    WriteTlrxIni(std::string("[Brenmark Tellurix]\r\nShowButtons=") + (shown ? "1" : "0") + "\r\n");
    Start();
    tlrx_test::ResizeClient(hWnd_, width, height);
    tlrx_test::PumpMessages();
  }
  HWND Button(int entry) const { return dataButtons[entry].bd_hWnd; }
  RECT Place(int entry) const { return tlrx_test::ChildRect(Button(entry)); }
  unsigned ButtonPixel(int entry, int x, int y) const {
    return tlrx_test::PixelAt(Button(entry), x, y);
  }
  std::string IniText() const {
    std::ifstream in(windir_ + "/TLRX.INI");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Sends element lines as the host would, a part at a time, and lets the
  // program read and paint each part. The receive loop keeps reading while
  // no other message waits; a quick timer of a window of the test's own
  // gives it a message to hand the queue back for.
  void HostSends(const std::string& lines) {
    constexpr std::size_t kPart = 4096;
    const HWND kick = KickWindow();
    SetTimer(kick, 1, kKickMs, nullptr);
    for (std::size_t at = 0; at < lines.size(); at += kPart) {
      const std::string part = lines.substr(at, kPart);
      ASSERT_TRUE(host_.Write(part));
      const std::size_t want = CollectedText().size() + part.size();
      ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() >= want; }));
    }
    KillTimer(kick, 1);
    tlrx_test::PumpMessages();
  }

 private:
  static constexpr UINT kKickMs = 10;
  HWND KickWindow() {
    if (kick_ == 0) {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "TestKick";
      RegisterClass(&wc);
      kick_ = CreateWindow("TestKick", "", WS_POPUP, 0, 0, 1, 1, 0, 0, kInstance, nullptr);
    }
    return kick_;
  }
  HWND kick_ = 0;
};

// ---------------------------------------------------------------------------
// The table and its windows
// ---------------------------------------------------------------------------

TEST_F(Panel, TwentyThreeHiddenButtonsCarryTheirLegends) {
  StartWithPanel(false);
  ASSERT_TRUE(IsWindowVisible(hWnd_));
  int made = 0;
  for (int i = 0; i < PANEL_TABLE_SIZE && dataButtons[i].bd_switch_num != 0; ++i) {
    ASSERT_NE(Button(i), 0) << "entry " << i;
    EXPECT_EQ(GetParent(Button(i)), hWnd_);
    EXPECT_FALSE(IsWindowVisible(Button(i))) << "the panel is hidden";
    EXPECT_FALSE(tlrx_test::ControlShown(Button(i))) << "nor on the screen over the LCD";
    char text[PANEL_LEGEND_SIZE + 1] = "";
    GetWindowText(Button(i), text, sizeof text);
    EXPECT_STREQ(text, dataButtons[i].bd_zlegend);
    ++made;
  }
  EXPECT_EQ(made, kButtons);
  EXPECT_EQ(dataButtons[23].bd_switch_num, 0);
  EXPECT_EQ(dataButtons[23].bd_hWnd, 0) << "the end entry never has a window";
  EXPECT_STREQ(dataButtons[kRew].bd_zlegend, "<<\rREW");
  EXPECT_STREQ(dataButtons[kIndicator].bd_zlegend, "");
  EXPECT_EQ(dataButtons[kIndicator].bd_type, PANEL_TYPE_INDICATOR);
}

TEST_F(Panel, SwitchNumbersRunFrom61To84WithoutA76) {
  StartWithPanel(false);
  std::vector<int> seen;
  for (int i = 0; i < kButtons; ++i) seen.push_back(dataButtons[i].bd_switch_num);
  std::sort(seen.begin(), seen.end());
  std::vector<int> expected;
  for (int n = 61; n <= 84; ++n)
    if (n != 76) expected.push_back(n);
  EXPECT_EQ(seen, expected);
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

struct PlaceCase {
  int entry;
  int left, top, width, height;
};

TEST_F(Panel, LayoutAt640By480) {
  StartWithPanel(true);
  ASSERT_EQ(buttonsAreaWidth, 106);
  ASSERT_EQ(buttonsAreaDepth, 120);
  ASSERT_EQ(lcdBoarderRect.right, 534);
  const PlaceCase kPlaces[] = {
      // entry               left top  large 53 x 40, small 40 x 30, indicator 12 x 16
      {kRew, 0, 436, 53, 40},           // "<<\rREW"
      {5, 336, 441, 40, 30},            // "Record\rEnable"
      {kCue0, 6, 385, 40, 30},          // "Cue 0"
      {15, 538, 309, 40, 30},           // "Group\rAssign"
      {kGlideBack, 590, 309, 40, 30},   // "Glide\rBack"
      {21, 590, 105, 40, 30},           // "Abort"
      {kIndicator, 552, 112, 12, 16},   // the indicator
  };
  for (const PlaceCase& c : kPlaces) {
    const RECT r = Place(c.entry);
    EXPECT_EQ(r.left, c.left) << dataButtons[c.entry].bd_zlegend;
    EXPECT_EQ(r.top, c.top) << dataButtons[c.entry].bd_zlegend;
    EXPECT_EQ(r.right - r.left, c.width) << dataButtons[c.entry].bd_zlegend;
    EXPECT_EQ(r.bottom - r.top, c.height) << dataButtons[c.entry].bd_zlegend;
    EXPECT_TRUE(IsWindowVisible(Button(c.entry)));
  }
}

TEST_F(Panel, ASecondLayoutOfTheSameSizePutsEveryButtonInTheSamePlace) {
  StartWithPanel(true);
  std::vector<RECT> first;
  for (int i = 0; i < kButtons; ++i) first.push_back(Place(i));
  SendMessage(hWnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
  for (int i = 0; i < kButtons; ++i) {
    const RECT r = Place(i);
    EXPECT_TRUE(r.left == first[i].left && r.top == first[i].top && r.right == first[i].right &&
                r.bottom == first[i].bottom)
        << "entry " << i;
  }
}

TEST_F(Panel, NarrowClientsGiveZeroWidthsWithoutHarm) {
  struct Case {
    int width;
    int smallWidth;       // W / 16
    int indicatorWidth;   // W / 50
  };
  const Case kCases[] = {{15, 0, 0}, {49, 3, 0}, {50, 3, 1}, {0, 0, 0}};
  StartWithPanel(true);
  for (const Case& c : kCases) {
    tlrx_test::ResizeClient(hWnd_, c.width, 200);
    tlrx_test::PumpMessages();
    const RECT small = Place(kCue0);
    const RECT ind = Place(kIndicator);
    EXPECT_EQ(small.right - small.left, c.smallWidth) << "client width " << c.width;
    EXPECT_EQ(ind.right - ind.left, c.indicatorWidth) << "client width " << c.width;
  }
  EXPECT_TRUE(IsWindow(hWnd_));
}

TEST_F(Panel, WhileHiddenAResizeMovesNoButton) {
  StartWithPanel(true);
  const RECT before = Place(kStop);
  SendMessage(hWnd_, WM_COMMAND, 101, 0);   // hide
  ASSERT_EQ(showButtons, 0);
  tlrx_test::ResizeClient(hWnd_, 900, 700);
  tlrx_test::PumpMessages();
  const RECT after = Place(kStop);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(lcdBoarderRect.right, 900) << "the LCD takes the whole client area";
}

// ---------------------------------------------------------------------------
// Lamps
// ---------------------------------------------------------------------------

struct LampCase {
  int lamp;
  int entry;   // the entry it lights, -1 for none
};

TEST_F(Panel, LampNumbersReachTheButtonOfTheirSwitchPlusOne) {
  const LampCase kLamps[] = {
      {58, -1},           // below the range
      {59, -1},           // accepted, but no switch 60 on the panel
      {60, kRew},         // switch 61
      {63, kStop},        // switch 64
      {75, -1},           // accepted, but there is no switch 76
      {82, kGlideBack},   // switch 83
      {83, kIndicator},   // switch 84
      {84, -1},           // above the range
  };
  StartWithPanel(false);
  for (const LampCase& c : kLamps) {
    for (int i = 0; i < kButtons; ++i) {
      dataButtons[i].bd_state = 0;
      lamps_map[i] = LAMP_OFF;
    }
    HostSends(HostLine({0x37, 0x20, 0x41}, {static_cast<std::int16_t>(c.lamp)}));   // lamp on
    for (int i = 0; i < kButtons; ++i) {
      const bool lit = i == c.entry;
      EXPECT_EQ(dataButtons[i].bd_state, lit ? 1 : 0) << "lamp " << c.lamp << ", entry " << i;
      EXPECT_EQ(lamps_map[i], lit ? LAMP_ON : LAMP_OFF) << "lamp " << c.lamp << ", entry " << i;
    }
  }
}

TEST_F(Panel, FlashingLampsShareOnePhaseAndOffStopsThemDark) {
  StartWithPanel(true);
  flash_state = 1;
  set_lamp(60, LAMP_FLASH);   // joins the lit phase at once
  EXPECT_EQ(dataButtons[kRew].bd_state, 1);
  flash_state = 0;
  set_lamp(63, LAMP_FLASH);   // joins the dark phase at once
  EXPECT_EQ(dataButtons[kStop].bd_state, 0);
  set_lamp(82, LAMP_ON);

  for (int step = 0; step < 4; ++step) {
    tlrx_test::FireTimer(hWnd_, TTY_TIMER_ID);
    tlrx_test::PumpMessages();
    EXPECT_EQ(dataButtons[kRew].bd_state, flash_state) << "step " << step;
    EXPECT_EQ(dataButtons[kStop].bd_state, flash_state) << "step " << step;
    EXPECT_EQ(dataButtons[kGlideBack].bd_state, 1) << "a lamp that is on does not flash";
  }

  set_lamp(60, LAMP_OFF);
  EXPECT_EQ(dataButtons[kRew].bd_state, 0);
  tlrx_test::FireTimer(hWnd_, TTY_TIMER_ID);
  tlrx_test::PumpMessages();
  tlrx_test::FireTimer(hWnd_, TTY_TIMER_ID);
  tlrx_test::PumpMessages();
  EXPECT_EQ(dataButtons[kRew].bd_state, 0) << "stays dark through both phases";
}

TEST_F(Panel, WithThePanelShownALampTakesTheFocusAndKeysGoToItsButton) {
  StartWithPanel(true);
  SetFocus(hWnd_);
  tlrx_test::PumpMessages();
  HostSends(HostLine({0x37, 0x20, 0x41}, {63}));   // STOP on
  EXPECT_EQ(GetFocus(), Button(kStop));

  // A key now reaches the button, not the key-down table.
  ReadHost(1, 200);
  tlrx_test::KeyDown(GetFocus(), VK_F1, "");
  tlrx_test::PumpMessages();
  EXPECT_EQ(ReadHost(1, 200), "") << "F1 sends nothing while a button has the focus";

  // A flash step moves it as well.
  set_lamp(82, LAMP_FLASH);
  SetFocus(hWnd_);
  tlrx_test::FireTimer(hWnd_, TTY_TIMER_ID);
  tlrx_test::PumpMessages();
  EXPECT_EQ(GetFocus(), Button(kGlideBack));
  // Nothing flashes from here on, so that the flash timer's own step, due
  // when a slow run passes its period, moves the focus nowhere.
  set_lamp(82, LAMP_OFF);

  // Switching to another window and back gives the main window the focus;
  // the full repaint that follows replays the host's STOP lamp, which
  // takes it again.
  tlrx_test::SwitchAwayAndBack(hWnd_);
  EXPECT_EQ(GetFocus(), hWnd_);
  tlrx_test::PumpMessages();
  EXPECT_EQ(GetFocus(), Button(kStop));
}

TEST_F(Panel, WithThePanelHiddenLampsMoveNoFocusAndDrawNothing) {
  StartWithPanel(false);
  SetFocus(hWnd_);
  tlrx_test::PumpMessages();
  tlrx_test::StartRecordingMessages();
  set_lamp(60, LAMP_ON);
  set_lamp(63, LAMP_FLASH);
  tlrx_test::FireTimer(hWnd_, TTY_TIMER_ID);
  tlrx_test::PumpMessages();
  int drawn = 0;
  for (const auto& d : tlrx_test::StopRecordingMessages()) drawn += d.message == WM_DRAWITEM;
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(GetFocus(), hWnd_);
  EXPECT_EQ(dataButtons[kRew].bd_state, 1) << "the state changes all the same";

  // Shown, every button is drawn with its state.
  SendMessage(hWnd_, WM_COMMAND, 101, 0);
  tlrx_test::PumpMessages();
  EXPECT_EQ(ButtonPixel(kRew, 1, 1), Rgb(127, 255, 127));
}

// A button's pixels are made when it is first shown or drawn on; the panel
// shown from the start, or first shown long after it with lamps set while
// it was hidden, draws every button as it did with pixels made at once.
TEST_F(Panel, ButtonsMadeWhenFirstShownDrawAsButtonsMadeAtOnce) {
  auto run = [this](bool shownAtStart, bool atOnce) {
    if (hWnd_ != 0) {
      DestroyWindow(hWnd_);
      tlrx_test::PumpMessages();
      tlrx_test::ResetPlatform();
      showButtons = 0;
      myWindow = 0;
    }
    tlrx_test::MakeSurfacesAtOnce(atOnce);
    StartWithPanel(shownAtStart);
    set_lamp(60, LAMP_ON);   // REW, a large key
    set_lamp(static_cast<std::int16_t>(dataButtons[kCue0].bd_switch_num - 1), LAMP_ON);
    set_lamp(static_cast<std::int16_t>(dataButtons[kIndicator].bd_switch_num - 1), LAMP_ON);
    tlrx_test::PumpMessages();
    if (!shownAtStart) {
      SendMessage(hWnd_, WM_COMMAND, 101, 0);   // show the panel
      tlrx_test::PumpMessages();
    }
    std::vector<tlrx_test::SurfacePixels> pictures;
    for (int i = 0; i < kButtons; ++i) pictures.push_back(tlrx_test::PixelsOf(Button(i)));
    return pictures;
  };
  for (bool shownAtStart : {true, false}) {
    SCOPED_TRACE(shownAtStart ? "shown at the start" : "shown later");
    const std::vector<tlrx_test::SurfacePixels> atOnce = run(shownAtStart, true);
    const std::vector<tlrx_test::SurfacePixels> whenShown = run(shownAtStart, false);
    ASSERT_EQ(whenShown.size(), atOnce.size());
    for (int i = 0; i < kButtons; ++i) {
      SCOPED_TRACE(dataButtons[i].bd_zlegend);
      EXPECT_GT(whenShown[i].width, 0);
      EXPECT_TRUE(whenShown[i] == atOnce[i]);
    }
    EXPECT_EQ(whenShown[kRew].pixels[static_cast<std::size_t>(whenShown[kRew].width) + 1],
              Rgb(127, 255, 127))
        << "a lamp lit while hidden shows lit";
  }
}

TEST_F(Panel, AStormOfLampElementsWithThePanelShown) {
  StartWithPanel(true);
  std::string storm;
  for (int i = 0; i < 3000; ++i) {
    const std::int16_t lamp = static_cast<std::int16_t>(60 + i % 25);
    const unsigned char esc = static_cast<unsigned char>(0x41 + i % 2);   // on, off
    storm += HostLine({0x37, 0x20, esc}, {lamp});
  }
  storm += HostLine({0x37, 0x20, 0x41}, {60});
  HostSends(storm);
  EXPECT_EQ(dataButtons[kRew].bd_state, 1);
  EXPECT_EQ(GetFocus(), Button(kRew));
  EXPECT_TRUE(IsWindow(hWnd_));
}

// ---------------------------------------------------------------------------
// Owner drawing, read from the buttons' own surfaces
// ---------------------------------------------------------------------------

struct LookCase {
  const char* name;
  int entry;
  bool lit;
  int x, y;   // a pixel of the fill, clear of outline and legend
  unsigned colour;
};

TEST_F(Panel, EachTypeIsFilledWithItsLitColourOrItsDarkBrush) {
  StartWithPanel(true);
  const RECT cue = Place(kCue0);
  const RECT ind = Place(kIndicator);
  const int cueMid = (cue.right - cue.left) / 2;
  const LookCase kLooks[] = {
      {"large key dark", kStop, false, 1, 1, kWhite},
      {"large key lit", kStop, true, 1, 1, Rgb(127, 255, 127)},
      {"REC lit", 4, true, 1, 1, Rgb(255, 20, 20)},
      {"small key dark", kCue0, false, cueMid, 1, kLightGrey},
      {"small key lit", kCue0, true, cueMid, 1, Rgb(200, 200, 200)},
      {"indicator dark", kIndicator, false, (ind.right - ind.left) / 2, (ind.bottom - ind.top) / 2,
       kDarkGrey},
      {"indicator lit", kIndicator, true, (ind.right - ind.left) / 2, (ind.bottom - ind.top) / 2,
       Rgb(0, 255, 0)},
  };
  const int live = tlrx_test::LiveGdiObjects();
  for (const LookCase& c : kLooks) {
    const int lamp = dataButtons[c.entry].bd_switch_num - 1;
    set_lamp(static_cast<std::int16_t>(lamp), c.lit ? LAMP_ON : LAMP_OFF);
    tlrx_test::PumpMessages();
    EXPECT_EQ(ButtonPixel(c.entry, c.x, c.y), c.colour) << c.name;
    EXPECT_EQ(ButtonPixel(c.entry, 0, (Place(c.entry).bottom - Place(c.entry).top) / 2), 0u)
        << c.name << ": the outline is black";
  }
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live) << "every lit brush is deleted";
}

// A hand dragging the window's corner out and back: every step lays the
// keys out anew, most at another size. Each key ends as it began, pixel for
// pixel, corners outside a rounded key's outline included.
TEST_F(Panel, AfterADragOutAndBackEveryButtonIsAsItWas) {
  constexpr int kWidth = 800, kHeight = 581;
  constexpr int kSteps = 30;   // half out to six fifths of the size, half back
  StartWithPanel(true, kWidth, kHeight);
  std::vector<tlrx_test::SurfacePixels> before;
  for (int entry = 0; entry < kButtons; ++entry)
    before.push_back(tlrx_test::PixelsOf(Button(entry)));
  for (int k = 1; k <= kSteps; ++k) {
    const int part = k <= kSteps / 2 ? k : kSteps - k;
    tlrx_test::ResizeClient(hWnd_, kWidth + kWidth / 5 * part / (kSteps / 2),
                            kHeight + kHeight / 5 * part / (kSteps / 2));
    tlrx_test::PumpMessages();
  }
  for (int entry = 0; entry < kButtons; ++entry)
    EXPECT_TRUE(tlrx_test::PixelsOf(Button(entry)) == before[static_cast<std::size_t>(entry)])
        << dataButtons[entry].bd_zlegend;
}

TEST_F(Panel, LegendsAreDrawnInBlack) {
  StartWithPanel(true);
  for (int entry : {kStop, kCue0}) {
    const RECT r = Place(entry);
    int black = 0;
    for (int y = 3; y < r.bottom - r.top - 3; ++y)
      for (int x = 3; x < r.right - r.left - 3; ++x) black += ButtonPixel(entry, x, y) == 0;
    EXPECT_GT(black, 10) << dataButtons[entry].bd_zlegend;
  }
}

TEST_F(Panel, PressInvertsAndReleaseInvertsBackThenReportsTheSwitch) {
  StartWithPanel(true);
  const unsigned before = ButtonPixel(kStop, 1, 1);
  ASSERT_EQ(before, kWhite);
  tlrx_test::MouseDown(Button(kStop), 5, 5);
  tlrx_test::PumpMessages();
  EXPECT_EQ(ButtonPixel(kStop, 1, 1), 0u) << "white inverted is black";
  tlrx_test::MouseUp(Button(kStop), 5, 5);
  tlrx_test::PumpMessages();
  EXPECT_EQ(ButtonPixel(kStop, 1, 1), before);
  const std::string expected = SwitchLine(64, 1) + SwitchLine(64, 0);
  EXPECT_EQ(ReadHost(expected.size()), expected);
}

// A key held down follows the pointer: released-looking while it is off
// the key, pressed again when it comes back, and a release off the key is
// no click. Each step is a real pointer event given to the key's widget,
// the one Qt keeps the pointer for while the button is held.
TEST_F(Panel, AHeldKeyShowsItselfReleasedWhileThePointerIsOffIt) {
  StartWithPanel(true);
  const RECT place = Place(kStop);
  const int w = place.right - place.left, h = place.bottom - place.top;
  ASSERT_GT(w, 10);
  ASSERT_GT(h, 10);
  enum Action { kDown, kDrag, kUp };
  struct Step {
    Action action;
    int x, y;        // key pixels; may lie off the key
    bool inverted;   // how the key looks afterwards
  };
  const Step steps[] = {
      {kDown, 5, 5, true},     {kDrag, 8, 7, true},         {kDrag, -1, 5, false},
      {kDrag, -20, 30, false}, {kDrag, w - 1, h - 1, true}, {kDrag, w, 5, false},
      {kDrag, 5, h, false},    {kDrag, 5, 5, true},         {kDrag, 5, -1, false},
      {kUp, 5, -1, false},
  };
  const unsigned normal = ButtonPixel(kStop, 1, 1);
  ASSERT_EQ(normal, kWhite);
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message()
                 << "step " << (&step - steps) << " at " << step.x << "," << step.y);
    if (step.action == kDown) tlrx_test::MouseDown(Button(kStop), step.x, step.y);
    if (step.action == kDrag) tlrx_test::MouseDrag(Button(kStop), step.x, step.y);
    if (step.action == kUp) tlrx_test::MouseUp(Button(kStop), step.x, step.y);
    tlrx_test::PumpMessages();
    EXPECT_EQ(ButtonPixel(kStop, 1, 1), step.inverted ? (~normal & 0xFFFFFF) : normal);
  }
  // The release off the key sent nothing: the next lines the host gets
  // are those of a click on another key.
  tlrx_test::Click(Button(kRew), 5, 5);
  const std::string expected = SwitchLine(61, 1) + SwitchLine(61, 0);
  EXPECT_EQ(ReadHost(expected.size()), expected);
}

// ---------------------------------------------------------------------------
// Showing and hiding, and the setting
// ---------------------------------------------------------------------------

TEST_F(Panel, AFreshWindowsDirectoryStartsOnCom2WithThePanelHidden) {
  Start();
  EXPECT_EQ(GetTTYInfo(hWnd_)->bPort, 2);
  EXPECT_EQ(showButtons, 0);
  EXPECT_FALSE(IsWindowVisible(Button(kStop)));
  EXPECT_EQ(MenuState(101) & MF_CHECKED, 0u);
}

TEST_F(Panel, ShowButtonsTwiceWritesOneThenZeroAndRestoresTheLayout) {
  StartWithPanel(false);
  const RECT lcd = lcdBoarderRect;
  SendMessage(hWnd_, WM_COMMAND, 101, 0);
  tlrx_test::PumpMessages();
  EXPECT_EQ(showButtons, 1);
  EXPECT_NE(IniText().find("ShowButtons=1"), std::string::npos) << IniText();
  EXPECT_EQ(MenuState(101) & MF_CHECKED, MF_CHECKED);
  EXPECT_TRUE(IsWindowVisible(Button(kStop)));
  EXPECT_EQ(lcdBoarderRect.right, 534);

  SendMessage(hWnd_, WM_COMMAND, 101, 0);
  tlrx_test::PumpMessages();
  EXPECT_EQ(showButtons, 0);
  EXPECT_NE(IniText().find("ShowButtons=0"), std::string::npos) << IniText();
  EXPECT_EQ(MenuState(101) & MF_CHECKED, 0u);
  EXPECT_FALSE(IsWindowVisible(Button(kStop)));
  EXPECT_TRUE(lcdBoarderRect.right == lcd.right && lcdBoarderRect.bottom == lcd.bottom);
}

// The start of an executable: NULs, high bytes, a bracket and an equals sign.
constexpr char kBinary[] =
    "\x7f"
    "ELF\x02\x01\x01\0\0\0[\xff\xfe]\0=\0";

struct IniCase {
  const char* name;
  std::string contents;
  int port;
  bool shown;
};

void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class Settings : public Panel, public ::testing::WithParamInterface<IniCase> {};

TEST_P(Settings, SettingsFilesOfAnyShapeStartSafely) {
  const IniCase& c = GetParam();
  WriteTlrxIni(c.contents);
  Start();
  EXPECT_EQ(GetTTYInfo(hWnd_)->bPort, c.port);
  EXPECT_EQ(showButtons != 0, c.shown);
  EXPECT_EQ(IsWindowVisible(Button(kStop)) != 0, c.shown);
}

const IniCase kIniCases[] = {
    {"ShowButtons7", "[Brenmark Tellurix]\r\nShowButtons=7\r\n", 2, true},
    {"ShowButtonsMinus1", "[Brenmark Tellurix]\r\nShowButtons=-1\r\n", 2, true},
    {"ShowButtonsText", "[Brenmark Tellurix]\r\nShowButtons=yes\r\n", 2, false},
    {"NotText", std::string(kBinary, sizeof kBinary - 1), 2, false},
    {"Port0", "[Brenmark Tellurix]\r\nPort=0\r\n", 0, false},
    {"Port300KeepsItsLowByte", "[Brenmark Tellurix]\r\nPort=300\r\n", 300 & 0xFF, false},
};

INSTANTIATE_TEST_SUITE_P(Files, Settings, ::testing::ValuesIn(kIniCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Panel, ShowButtonsOfSevenIsFlippedToZero) {
  WriteTlrxIni("[Brenmark Tellurix]\r\nShowButtons=7\r\n");
  Start();
  SendMessage(hWnd_, WM_COMMAND, 101, 0);
  EXPECT_EQ(showButtons, 0);
  EXPECT_NE(IniText().find("ShowButtons=0"), std::string::npos) << IniText();
}

}   // namespace
}   // namespace tty_test
