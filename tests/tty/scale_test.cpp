// The program at a scale factor of 2 (this executable sets QT_SCALE_FACTOR
// for itself, before Qt starts): the default window is the same logical size as at
// scale 1, so its client area has twice the device pixels each way, and
// the LCD picture and the panel fill that area at device pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing/testing.h"
#include "platform/windows.h"
#include "tests/tty/app_fixture.h"
#include "tests/tty/host_lines.h"
#include "tty/tty.h"
#include "windraw/panel_table.h"
#include "windraw/screen.h"

namespace tty_test {
namespace {

constexpr int kScale = 2;   // QT_SCALE_FACTOR of this executable
// Set while the program's statics are made, before any test makes the Qt
// application, whoever runs the executable.
const bool kScaleSet = setenv("QT_SCALE_FACTOR", std::to_string(kScale).c_str(), 1) == 0;
constexpr int kLcdWidth = 320;   // LCD units
constexpr int kStop = 3;         // "STOP", a large key: W / 12 by H / 12
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;
constexpr int kLineReach = 20;   // device pixels beyond any line's ink

class Scale : public AppTest {
 protected:
  RECT Client() const {
    RECT r{};
    GetClientRect(hWnd_, &r);
    return r;
  }
};

TEST_F(Scale, TheDefaultWindowKeepsItsLogicalSizeAndTheLcdFillsItsDevicePixels) {
  ASSERT_TRUE(kScaleSet);
  Start();
  const RECT client = Client();
  EXPECT_EQ(client.right, kScale * kDefaultFrameWidth);   // the frame's whole width
  // Below the menu bar, which takes the same logical height at any scale:
  // more device pixels than the whole default frame has at scale 1.
  EXPECT_GT(client.bottom, kDefaultFrameHeight);
  EXPECT_EQ(client.bottom % kScale, 0) << "a whole number of logical pixels";
  const tlrx_test::SurfacePixels surface = tlrx_test::PixelsOf(hWnd_);
  EXPECT_EQ(surface.width, client.right);
  EXPECT_EQ(surface.height, client.bottom);

  // The LCD takes the whole client area (the panel is hidden), and a line
  // along its bottom edge reaches the far corner of the device pixels.
  EXPECT_EQ(lcdBoarderRect.right, client.right);
  EXPECT_EQ(lcdBoarderRect.bottom, client.bottom);
  ASSERT_TRUE(host_.Write("$30 $34\r" + HostLine({0x20}, {0, 0, kLcdWidth, 0})));
  ASSERT_TRUE(PumpUntil([&] { return Pixel(lcdRect.right - 1, lcdRect.bottom) == kBlack; }));
  EXPECT_EQ(Pixel(lcdRect.left, lcdRect.bottom), kBlack);
  EXPECT_EQ(Pixel(lcdRect.right - 1, lcdRect.bottom - kLineReach), kWhite);   // above the line
}

TEST_F(Scale, ThePanelIsLaidOutInDevicePixels) {
  WriteTlrxIni("[Brenmark Tellurix]\r\nShowButtons=1\r\n");
  Start();
  const RECT client = Client();
  ASSERT_EQ(client.right, kScale * kDefaultFrameWidth);
  // A child window lies on logical pixels, so an odd device size comes
  // out a device pixel larger.
  const RECT stop = tlrx_test::ChildRect(dataButtons[kStop].bd_hWnd);
  EXPECT_NEAR(stop.right - stop.left, client.right / 12, kScale - 1);
  EXPECT_NEAR(stop.bottom - stop.top, client.bottom / 12, kScale - 1);
  EXPECT_EQ(lcdBoarderRect.right, client.right - client.right / 6);
}

}   // namespace
}   // namespace tty_test
