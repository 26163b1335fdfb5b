// The program when the serial device's system calls fail, end to end: the
// failing device table in front of a real pseudo-terminal. Line errors show
// once and the data after them still draws; read and write failures show
// nothing more than they should and never spin; refused line settings leave
// the port closed; and failing each call of a session in turn leaves the
// program working, with no descriptor left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "input/input_file.h"
#include "platform/testing/comm_faults.h"
#include "platform/testing/testing.h"
#include "resources/resource_ids.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

constexpr char kTypicalEvent[] = "$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r";
constexpr char kOtherDiagonal[] = "$20 $4a $66 $48 $69 $4c $60 $54\r";
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;
// Reads a quiet line may cost while the program waits: a handful for each
// notification, never one a poll.
constexpr int kQuietReadBound = 20;

// Descriptors of this process open on the device at `path` (the host's
// pair holds one of its own). Only these: Qt opens and closes others of
// its own at any time.
int DescriptorsOn(const std::string& path) {
  int n = 0;
  std::error_code ec;
  const std::filesystem::path device = std::filesystem::canonical(path, ec);
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkEc;
    if (std::filesystem::read_symlink(e.path(), linkEc) == device) ++n;
  }
  return n;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class LinkFaults : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tlrx_test::InstallCommFaults();
  }
  void TearDown() override {
    tlrx_test::RemoveCommFaults();
    AppTest::TearDown();
  }
  bool WaitCollected(std::size_t bytes) {
    return PumpUntil([&] { return CollectedText().size() >= bytes; });
  }
  void DrawOtherDiagonal() {
    const std::size_t before = CollectedText().size();
    ASSERT_TRUE(host_.Write(kOtherDiagonal));
    ASSERT_TRUE(WaitCollected(before + sizeof kOtherDiagonal - 1));
    ASSERT_EQ(Pixel(MapLcd(10, 200).x, MapLcd(10, 200).y), kBlack);
  }
  // The host's typical event is on the LCD, alone.
  void ExpectTypicalPicture() {
    EXPECT_EQ(Pixel(MapLcd(10, 20).x, MapLcd(10, 20).y), kBlack) << "the host's line is there";
    EXPECT_EQ(Pixel(MapLcd(10, 200).x, MapLcd(10, 200).y), kWhite)
        << "its clear wiped the old picture";
  }
  void Connect() { SendMessage(hWnd_, WM_COMMAND, IDM_CONNECT, 0); }
  void Disconnect() { SendMessage(hWnd_, WM_COMMAND, IDM_DISCONNECT, 0); }
  // Reads the device saw while the program ran `ms` with nothing arriving.
  int ReadsWhileQuiet(int ms) {
    const int before = tlrx_test::CommCalls();
    PumpFor(ms);
    return tlrx_test::CommCalls() - before;
  }
};

// --- Line errors counted by the driver ------------------------------------

struct LineErrorCase {
  const char* name;
  int overrun, frame, parity;
  UINT bits;
};

class LineErrors : public LinkFaults, public ::testing::WithParamInterface<LineErrorCase> {};

TEST_P(LineErrors, ShowOnceWithTheirBitsAndTheDataAfterThemStillDraws) {
  const LineErrorCase& c = GetParam();
  Start();
  ASSERT_TRUE(Connected());
  DrawOtherDiagonal();
  const std::size_t before = CollectedText().size();
  tlrx_test::AddCommLineErrors(c.overrun, c.frame, c.parity);
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  const std::string shown = "<CE-" + std::to_string(c.bits) + ">";
  ASSERT_TRUE(WaitCollected(before + shown.size() + sizeof kTypicalEvent - 1));
  PumpFor(100);
  const std::string text = CollectedText().substr(before);
  EXPECT_EQ(Occurrences(text, "<CE-"), 1) << text;
  EXPECT_EQ(Occurrences(text, shown), 1) << text;
  EXPECT_NE(text.find(kTypicalEvent), std::string::npos) << "the data is all there: " << text;
  ExpectTypicalPicture();
}

const LineErrorCase kLineErrorCases[] = {
    {"Overrun", 1, 0, 0, CE_OVERRUN},
    {"Framing", 0, 1, 0, CE_FRAME},
    {"Parity", 0, 0, 1, CE_RXPARITY},
    {"AllThree", 3, 2, 1, CE_OVERRUN | CE_FRAME | CE_RXPARITY},
};
INSTANTIATE_TEST_SUITE_P(Cases, LineErrors, ::testing::ValuesIn(kLineErrorCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- Reads that fail ------------------------------------------------------

TEST_F(LinkFaults, AReadThatWouldBlockShowsNothingAndTheDataComesNext) {
  Start();
  ASSERT_TRUE(Connected());
  DrawOtherDiagonal();
  const std::size_t before = CollectedText().size();
  tlrx_test::FailCommOp(CommOp::Read, EAGAIN, 3);
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(before + sizeof kTypicalEvent - 1));
  EXPECT_EQ(CollectedText().substr(before), kTypicalEvent) << "nothing shown, nothing lost";
  ExpectTypicalPicture();
  EXPECT_LT(ReadsWhileQuiet(300), kQuietReadBound) << "no spin";
}

TEST_F(LinkFaults, AReadThatFailsWithEioIsAVanishedDeviceShownOnceWithoutASpin) {
  Start();
  ASSERT_TRUE(Connected());
  DrawOtherDiagonal();
  const std::size_t before = CollectedText().size();
  tlrx_test::FailCommOp(CommOp::Read, EIO);
  ASSERT_TRUE(host_.Write(kOtherDiagonal));
  const std::string vanished = "<CE-" + std::to_string(kCommErrorVanished) + ">";
  ASSERT_TRUE(
      PumpUntil([&] { return CollectedText().find(vanished, before) != std::string::npos; }));
  EXPECT_LT(ReadsWhileQuiet(300), kQuietReadBound) << "no spin";
  EXPECT_EQ(Occurrences(CollectedText().substr(before), "<CE-"), 1);
  // Disconnect and Connect take the device again.
  Disconnect();
  Connect();
  ASSERT_TRUE(Connected()) << tlrx_test::TakeMessageBoxTexts();
  const std::size_t now = CollectedText().size();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(now + sizeof kTypicalEvent - 1));
  ExpectTypicalPicture();
}

// --- Writes that fail -------------------------------------------------------

// What the host reads when the operator types `keys` (each a character).
std::string Type(HWND hWnd, const std::string& keys) {
  for (char k : keys)
    tlrx_test::KeyDown(hWnd, static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(k))),
                       std::string(1, k));
  return keys;
}

TEST_F(LinkFaults, ShortWritesShowNothingAndTheHostGetsEveryEventInOrder) {
  Start();
  ASSERT_TRUE(Connected());
  // The same keys without the fault first, for the bytes they make.
  Type(hWnd_, "tellurix");
  tlrx_test::PumpMessages();
  const std::string plain = ReadHost(1, kWaitMs);
  ASSERT_FALSE(plain.empty());
  std::string expected = plain;
  expected += ReadHost(1 << 16, 300);
  tlrx_test::LimitCommWrites(3);
  Type(hWnd_, "tellurix");
  tlrx_test::PumpMessages();
  EXPECT_EQ(ReadHost(expected.size(), kWaitMs), expected);
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");
  EXPECT_EQ(CollectedText().find("<CE-"), std::string::npos);
}

TEST_F(LinkFaults, AWriteThatFailsShowsNoQuestionAndTheProgramGoesOn) {
  Start();
  ASSERT_TRUE(Connected());
  tlrx_test::FailCommOp(CommOp::Write, EIO);
  Type(hWnd_, "a");
  tlrx_test::PumpMessages();
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");
  EXPECT_LT(ReadsWhileQuiet(300), kQuietReadBound) << "no spin";
  Disconnect();
  Connect();
  ASSERT_TRUE(Connected());
  const std::size_t now = CollectedText().size();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(now + sizeof kTypicalEvent - 1));
  ExpectTypicalPicture();
}

// --- Opening ----------------------------------------------------------------

TEST_F(LinkFaults, RefusedLineSettingsSayConnectionFailedAndLeaveThePortClosed) {
  tlrx_test::FailCommOp(CommOp::Tcsetattr, EIO);
  Start();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "Connection failed.");
  // The device is not held: Connect opens it (exclusively), as only a port
  // that was closed again can be.
  const int held = DescriptorsOn(host_.slave);
  Connect();
  ASSERT_TRUE(Connected()) << tlrx_test::TakeMessageBoxTexts();
  EXPECT_EQ(DescriptorsOn(host_.slave), held + 1) << "an open port is seen";
  Disconnect();
  tlrx_test::FailCommOp(CommOp::Tcsetattr, EIO);
  const int closed = DescriptorsOn(host_.slave);
  Connect();
  EXPECT_FALSE(Connected());
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "Connection failed.");
  EXPECT_EQ(DescriptorsOn(host_.slave), closed) << "the refused port was closed again";
}

// --- Every call failed in turn ----------------------------------------------

// A session: Connect, the host draws, the operator types, Disconnect. A
// failed call may keep the host's lines from ever arriving, so the wait for
// them is short and nothing depends on its end.
constexpr int kSessionWaitMs = 150;
void Session(HWND hWnd, demo::PtyPair& host) {
  SendMessage(hWnd, WM_COMMAND, IDM_CONNECT, 0);
  host.Write(kTypicalEvent);
  const std::size_t want = sizeof kTypicalEvent - 1;
  const std::size_t before = CollectedText().size();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kSessionWaitMs);
  while (CollectedText().size() < before + want && std::chrono::steady_clock::now() < deadline) {
    tlrx_test::PumpMessages();
    MSG msg{};
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);   // waits a little for the port
  }
  tlrx_test::KeyDown(hWnd, 'A', "a");
  tlrx_test::PumpMessages();
  SendMessage(hWnd, WM_COMMAND, IDM_DISCONNECT, 0);
  tlrx_test::PumpMessages();
  tlrx_test::TakeMessageBoxTexts();
}

TEST_F(LinkFaults, FailingEachCallOfASessionInTurnLeavesTheProgramWorking) {
  Start();
  ASSERT_TRUE(Connected());
  Disconnect();
  tlrx_test::InstallCommFaults();
  Session(hWnd_, host_);
  const int calls = tlrx_test::CommCalls();
  ASSERT_GT(calls, 10);
  ReadHost(1 << 16, 100);
  // The receive loop reads on until another message waits, the flash timer
  // at the latest: a quick timer of its own ends it sooner.
  constexpr UINT kQuickTimer = 99;
  SetTimer(hWnd_, kQuickTimer, 10, nullptr);
  const int descriptors = DescriptorsOn(host_.slave);
  for (int n = 1; n <= calls; ++n) {
    tlrx_test::InstallCommFaults();
    tlrx_test::FailNthCommCall(n, EIO);
    Session(hWnd_, host_);
    ReadHost(1 << 16, 10);
    EXPECT_FALSE(Connected()) << "call " << n;
    EXPECT_EQ(DescriptorsOn(host_.slave), descriptors)
        << "call " << n << ": no descriptor left open";
    ASSERT_TRUE(IsWindow(hWnd_)) << "call " << n;
  }
  KillTimer(hWnd_, kQuickTimer);
  // The faults end: the program works as before.
  tlrx_test::RemoveCommFaults();
  Connect();
  ASSERT_TRUE(Connected()) << tlrx_test::TakeMessageBoxTexts();
  DrawOtherDiagonal();
  const std::size_t now = CollectedText().size();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(now + sizeof kTypicalEvent - 1));
  ExpectTypicalPicture();
  Type(hWnd_, "a");
  tlrx_test::PumpMessages();
  EXPECT_FALSE(ReadHost(1, kWaitMs).empty()) << "the host hears the operator";
}

}   // namespace
}   // namespace tty_test
