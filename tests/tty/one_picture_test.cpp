// One picture for the same bytes: what the host drew since its last clear
// looks the same live, after a resize and back, and however its lines fell
// into reads, even when the host changed the screen mode or set a clip
// window after the clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"
#include "windraw/screen.h"

namespace tty_test {
namespace {

// Element lines as the host sends them, one "$HH" a byte.
std::string Line(const std::string& hexBytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hexBytes.size(); i += 3) {
    out += '$';
    out.append(hexBytes, i, 2);
  }
  return out + "\r";
}

const std::string kClear = Line("30 34");
const std::string kDiagonal = Line("20 4A 60 54 69 4C 66 48");     // (10, 20) to (300, 200)
const std::string kReverse = Line("37 20 4E 40");                  // screen mode: reverse video
const std::string kClipWindow = Line("32 25 4A 45 66 48 66 48");   // (10, 5) to (200, 200)
// Text "HI" at (65535, 65535): where the last line or text left off.
const std::string kContinued = Line("23 51 51 98 48 49 9C");
const std::string kFillAll = Line("26 40 40 69 5F 67 4F");   // (0, 0) to (319, 239)

class OnePicture : public AppTest {
 protected:
  // The LCD with its margin, as the window shows it now.
  std::vector<unsigned> Lcd() const {
    const tlrx_test::SurfacePixels all = tlrx_test::PixelsOf(hWnd_);
    std::vector<unsigned> out;
    for (int y = lcdBoarderRect.top; y < lcdBoarderRect.bottom; ++y)
      for (int x = lcdBoarderRect.left; x < lcdBoarderRect.right; ++x)
        out.push_back(all.pixels[static_cast<std::size_t>(y) * all.width + x]);
    return out;
  }
  // Sends each part as a read of its own, waiting until it is drawn.
  void Send(const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
      const std::size_t before = CollectedText().size();
      ASSERT_TRUE(host_.Write(part));
      ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() >= before + part.size(); }));
    }
  }
  void ResizeAndBack() {
    RECT client{};
    GetClientRect(hWnd_, &client);
    tlrx_test::ResizeClient(hWnd_, client.right * 3 / 4, client.bottom * 3 / 4);
    tlrx_test::PumpMessages();
    tlrx_test::ResizeClient(hWnd_, client.right, client.bottom);
    tlrx_test::PumpMessages();
  }
};

struct Stream {
  const char* name;
  std::vector<std::string> reads;   // each part a read of its own
  std::vector<std::string> whole;   // the same bytes in one read
};

const Stream kStreams[] = {
    // What was drawn before the screen-mode element stays in normal video.
    {"reverse video after the clear",
     {kClear + kDiagonal, kReverse + Line("26 4A 4A 54 54")},
     {kClear + kDiagonal + kReverse + Line("26 4A 4A 54 54")}},
    // The clip window set in one read clips the fill of the next.
    {"a clip window, then a fill in the next read",
     {kClear + kClipWindow, kFillAll},
     {kClear + kClipWindow + kFillAll}},
    // A line ends where text continued in the next read starts.
    {"text continued in the next read",
     {kClear + kDiagonal, kContinued},
     {kClear + kDiagonal + kContinued}},
};

TEST_F(OnePicture, TheSameBytesGiveTheSamePictureLiveAfterAResizeAndInOneRead) {
  for (const Stream& s : kStreams) {
    Start();
    Send(s.reads);
    const std::vector<unsigned> live = Lcd();
    ResizeAndBack();
    EXPECT_EQ(Lcd(), live) << s.name << ": a resize changed the picture";
    // The same bytes in one read, to a program just started.
    TearDown();
    SetUp();
    Start();
    Send(s.whole);
    EXPECT_EQ(Lcd(), live) << s.name << ": one read draws another picture than " << s.reads.size();
    TearDown();
    SetUp();
  }
}

}   // namespace
}   // namespace tty_test
