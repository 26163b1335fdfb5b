// A window's device pixel ratio follows it to a screen of another ratio at
// once, though the platform keeps the ratio it asked Qt for: the change of
// screen, or of a screen's dots per inch, drops what was kept.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/window/window_shared.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

class ScreensTest : public PlatformTest {};

TEST_F(ScreensTest, TheRatioFollowsTheWindowToAScreenOfAnotherRatio) {
  QScreen* plain = nullptr;
  QScreen* twice = nullptr;
  for (QScreen* s : QGuiApplication::screens()) (s->devicePixelRatio() == 1.0 ? plain : twice) = s;
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(twice, nullptr);
  ASSERT_EQ(twice->devicePixelRatio(), 2.0);
  HWND h = MakeWindow(200, 120);
  platform_widget(h)->window()->windowHandle()->setScreen(plain);
  Paint(h, [](HDC) {});
  EXPECT_EQ(platform_dpr(platform_window(h)), 1.0);

  // Only the screen's change makes the platform ask again.
  platform_widget(h)->window()->windowHandle()->setScreen(twice);
  EXPECT_EQ(platform_dpr(platform_window(h)), 2.0);
  Paint(h, [](HDC) {});
  EXPECT_EQ(Surface(h).size(), QSize(400, 240));
}

TEST_F(ScreensTest, NewDotsPerInchOnAScreenDropTheKeptRatio) {
  HWND h = MakeWindow(200, 120);
  Paint(h, [](HDC) {});
  ASSERT_GT(platform_window(h)->dprKept, 0.0);
  // Qt's headless screens never change their dots per inch; the signal the
  // window system's change would bring stands in for it.
  QScreen* screen = platform_widget(h)->window()->windowHandle()->screen();
  emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch());
  EXPECT_EQ(platform_window(h)->dprKept, 0.0);
  EXPECT_EQ(platform_dpr(platform_window(h)), screen->devicePixelRatio());
}

}   // namespace
}   // namespace tlrx_test
