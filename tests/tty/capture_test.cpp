// The session capture on a real pseudo-terminal: every byte in both
// directions read back byte for byte, with the open, the line error of a
// vanished device and the close, in order; a capture file that cannot be
// written costs one line on standard error and nothing else; and --port's
// device standing in for the configured port's mapping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cgiout/events.h"
#include "platform/capture.h"
#include "platform/capture_format.h"
#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

// Every byte value the host could send, and a picture that draws.
std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}
constexpr char kPicture[] = "$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r";
constexpr char kPress[] = "$37 $20 $41 $61 $5d $42 \r";   // switch 61 pressed

class Capture : public AppTest {
 protected:
  void TearDown() override {
    CaptureStop();
    AppTest::TearDown();
  }
  std::vector<platform_capture::Record> ReadBack(const std::string& path) {
    std::vector<platform_capture::Record> records;
    std::string error;
    EXPECT_TRUE(platform_capture::ReadCapture(path, &records, &error)) << error;
    return records;
  }
};

TEST_F(Capture, SessionOnAPtyReadsBackByteForByteInOrder) {
  const std::string path = windir_ + "/session.cap";
  ASSERT_TRUE(CaptureStart(path));
  Start();
  ASSERT_TRUE(Connected());

  // Host to program: the picture, then every byte value. The serial driver
  // takes the host's XON and XOFF for itself (the line runs XON/XOFF), so
  // the program reads all but those two; a last XON lets it send again.
  const std::string in = std::string(kPicture) + AllBytes() + "\x11\r";
  ASSERT_TRUE(host_.Write(in));
  ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() >= in.size() - 3; }));
  // Program to host.
  ASSERT_EQ(cgi_switch_change(61, 1), 0);
  const std::string out = ReadHost(std::string(kPress).size());
  ASSERT_EQ(out, kPress);
  // The host goes away: one line error, then the program closes the port.
  host_.CloseMaster();
  ASSERT_TRUE(PumpUntil([&] { return CollectedText().find("<CE-1024>") != std::string::npos; }));
  PostMessage(hWnd_, WM_COMMAND, 257, 0);   // File > Disconnect
  tlrx_test::PumpMessages();
  ASSERT_FALSE(Connected());
  CaptureStop();

  const std::vector<platform_capture::Record> rs = ReadBack(path);
  ASSERT_GE(rs.size(), 5u);
  EXPECT_EQ(rs.front().kind, platform_capture::Kind::Open);
  EXPECT_EQ(rs.front().bytes, host_.slave);
  EXPECT_EQ(rs.back().kind, platform_capture::Kind::Close);
  std::string rx, tx;
  std::vector<platform_capture::Kind> order;
  for (const platform_capture::Record& r : rs) {
    if (r.kind == platform_capture::Kind::Received) rx += r.bytes;
    if (r.kind == platform_capture::Kind::Sent) tx += r.bytes;
    if (order.empty() || order.back() != r.kind) order.push_back(r.kind);
    if (r.kind == platform_capture::Kind::Error) {
      EXPECT_EQ(r.errorWord, 1024);
    }
  }
  // What the program read is what the line collector got, error texts aside.
  std::string collected = CollectedText();
  collected.erase(collected.find("<CE-1024>"), 9);
  EXPECT_EQ(rx, collected);
  std::string sent = in;
  std::erase_if(sent, [](char c) { return c == '\x11' || c == '\x13'; });
  EXPECT_EQ(rx, sent);
  EXPECT_EQ(tx, kPress);
  EXPECT_EQ(order, (std::vector<platform_capture::Kind>{
                       platform_capture::Kind::Open, platform_capture::Kind::Received,
                       platform_capture::Kind::Sent, platform_capture::Kind::Error,
                       platform_capture::Kind::Close}));
}

TEST_F(Capture, APipeWhoseReaderWentEndsTheCaptureNotTheProgram) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string path = "/proc/self/fd/" + std::to_string(fds[1]);
  ASSERT_TRUE(CaptureStart(path));
  close(fds[1]);
  close(fds[0]);   // the reader goes away
  ::testing::internal::CaptureStderr();
  Start();   // the port's open is the first record that fails
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(host_.Write(kPicture));
  EXPECT_TRUE(PumpUntil([] { return CollectedText() == kPicture; }));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "tellurix: cannot capture to " + path + ": Broken pipe\n");
  EXPECT_FALSE(CaptureRunning());
  ASSERT_TRUE(host_.Write(kPicture));   // the program reads on
  EXPECT_TRUE(PumpUntil([] { return CollectedText() == std::string(kPicture) + kPicture; }));
}

TEST_F(Capture, UnwritablePathSaysSoOnceAndTheProgramRunsWithout) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(CaptureStart("/nonexistent/dir/session.cap"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      err, "tellurix: cannot capture to /nonexistent/dir/session.cap: No such file or directory\n");
  EXPECT_FALSE(CaptureRunning());
  Start();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(host_.Write(kPicture));
  EXPECT_TRUE(PumpUntil([] { return CollectedText() == kPicture; }));
}

}   // namespace
}   // namespace tty_test
