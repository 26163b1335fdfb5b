// What the host sends, end to end: from the pseudo-terminal through the
// port, the receive loop and the line collector to pixels on the window.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

// The host's typical event: clear the LCD, then a line from (10, 20) to
// (300, 200).
constexpr char kTypicalEvent[] = "$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r";
// The other diagonal, (10, 200) to (300, 20), drawn first so that the clear
// has something to remove.
constexpr char kOtherDiagonal[] = "$20 $4a $66 $48 $69 $4c $60 $54\r";

// The text the port's error word for a vanished device gives.
std::string VanishedText() { return "<CE-" + std::to_string(kCommErrorVanished) + ">"; }

constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;

class Receive : public AppTest {
 protected:
  // Waits until the collector has been handed `bytes` bytes in all.
  bool WaitCollected(std::size_t bytes) {
    return PumpUntil([&] { return CollectedText().size() >= bytes; });
  }
  void ExpectTypicalLine() {
    EXPECT_EQ(Pixel(MapLcd(10, 20).x, MapLcd(10, 20).y), kBlack) << "start of the line";
    const POINT a = MapLcd(10, 20), b = MapLcd(300, 200);
    const POINT mid{static_cast<std::int16_t>((a.x + b.x) / 2),
                    static_cast<std::int16_t>((a.y + b.y) / 2)};
    EXPECT_TRUE(BlackNear(mid, 1)) << "middle of the line";
  }
  void ExpectOtherDiagonalGone() {
    const POINT p = MapLcd(10, 200);
    EXPECT_EQ(Pixel(p.x, p.y), kWhite) << "the clear wiped the earlier line";
  }
  void DrawOtherDiagonal() {
    ASSERT_TRUE(host_.Write(kOtherDiagonal));
    ASSERT_TRUE(WaitCollected(sizeof kOtherDiagonal - 1));
    const POINT p = MapLcd(10, 200);
    ASSERT_EQ(Pixel(p.x, p.y), kBlack);
  }
};

TEST_F(Receive, TypicalEventClearsTheLcdAndDrawsTheLine) {
  Start();
  ASSERT_TRUE(Connected());
  DrawOtherDiagonal();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(sizeof kOtherDiagonal - 1 + sizeof kTypicalEvent - 1));
  ExpectTypicalLine();
  ExpectOtherDiagonalGone();
}

// The typical event in two writes, cut at these positions: inside a hex
// escape, between its digits, right after a line end, inside the second
// line, just before the last CR.
class SplitBlock : public Receive, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SplitBlock, LineCutAnywhereGivesTheSamePicture) {
  const std::string all = kTypicalEvent;
  const std::size_t cut = GetParam();
  ASSERT_LT(cut, all.size());
  Start();
  DrawOtherDiagonal();
  const std::size_t before = CollectedText().size();
  ASSERT_TRUE(host_.Write(all.substr(0, cut)));
  ASSERT_TRUE(WaitCollected(before + cut)) << "the first part arrives as a block of its own";
  ASSERT_TRUE(host_.Write(all.substr(cut)));
  ASSERT_TRUE(WaitCollected(before + all.size()));
  ExpectTypicalLine();
  ExpectOtherDiagonalGone();
}

INSTANTIATE_TEST_SUITE_P(Cuts, SplitBlock, ::testing::Values(1, 2, 3, 5, 8, 10, 21, 38));

// A vanished device is the error a pseudo-terminal can really produce: the
// host side closes while a line is half received. The error text enters
// the stream, and the half line dies with the device: the rest of it, sent
// after the reconnect, is a line of its own that decodes to nothing.
TEST_F(Receive, HalfLineDiesWithAVanishedDevice) {
  Start();
  DrawOtherDiagonal();
  ASSERT_TRUE(host_.Write("$30 $3"));   // the clear, cut after its first digit
  ASSERT_TRUE(WaitCollected(sizeof kOtherDiagonal - 1 + 6));
  host_.CloseMaster();
  ASSERT_TRUE(PumpUntil([&] {
    for (const std::string& b : CollectedBlocks())
      if (b == VanishedText()) return true;
    return false;
  })) << "collected: "
      << CollectedText();

  // The operator reconnects to the host, which sends the rest of the line.
  SendMessage(hWnd_, WM_COMMAND, 257, 0);
  ASSERT_TRUE(host_.Open(demo::PtySlave::RawHeld));
  MapPort(2, host_.slave);
  SendMessage(hWnd_, WM_COMMAND, 256, 0);
  ASSERT_TRUE(Connected()) << tlrx_test::TakeMessageBoxTexts();
  const std::string rest = std::string(kTypicalEvent).substr(6);
  const std::size_t before = CollectedText().size();
  ASSERT_TRUE(host_.Write(rest));
  ASSERT_TRUE(WaitCollected(before + rest.size()));

  ExpectTypicalLine();
  const POINT p = MapLcd(10, 200);
  EXPECT_EQ(Pixel(p.x, p.y), kBlack) << "the cut clear was not completed by its rest";
}

TEST_F(Receive, VanishedDeviceIsReportedOnceAndTheProgramCarriesOn) {
  Start();
  ASSERT_TRUE(Connected());
  host_.CloseMaster();
  const std::regex errorText("<CE--?[0-9]{1,5}>");
  auto errorTexts = [&] {
    int n = 0;
    for (const std::string& b : CollectedBlocks()) n += std::regex_match(b, errorText) ? 1 : 0;
    return n;
  };
  auto vanishedTexts = [&] {
    int n = 0;
    for (const std::string& b : CollectedBlocks()) n += b == VanishedText() ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return errorTexts() >= 1; }));
  EXPECT_EQ(vanishedTexts(), 1) << CollectedText();

  // Quiet afterwards: no further notification, no further text.
  tlrx_test::StartRecordingMessages();
  PumpFor(1200);
  int notifications = 0;
  for (const auto& d : tlrx_test::StopRecordingMessages())
    notifications += d.message == WM_COMMNOTIFY ? 1 : 0;
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(errorTexts(), 1);
  EXPECT_TRUE(IsWindow(hWnd_));
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "") << "no box for a vanished device";

  // Writes to the vanished device go nowhere, quietly.
  EXPECT_TRUE(sendModem(reinterpret_cast<const unsigned char*>("$37 $20 $44 $42 \r")));
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");

  // Once the device is back the operator disconnects and connects again.
  SendMessage(hWnd_, WM_COMMAND, 257, 0);
  EXPECT_FALSE(Connected());
  ASSERT_TRUE(host_.Open(demo::PtySlave::RawHeld));
  MapPort(2, host_.slave);
  SendMessage(hWnd_, WM_COMMAND, 256, 0);
  ASSERT_TRUE(Connected()) << tlrx_test::TakeMessageBoxTexts();
  const std::size_t before = CollectedText().size();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(before + sizeof kTypicalEvent - 1));
  ExpectTypicalLine();
}

// While a message box is up the box's own loop keeps reading the port.
TEST_F(Receive, DataIsDrawnWhileAMessageBoxIsUp) {
  Start();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  tlrx_test::AnswerNextMessageBox(IDOK);
  EXPECT_EQ(MessageBox(hWnd_, "Waiting", gszAppName, MB_OK), IDOK);
  EXPECT_EQ(CollectedText(), kTypicalEvent);
  ExpectTypicalLine();
}

}   // namespace
}   // namespace tty_test
