// A window's device pixel ratio follows it to a screen of another ratio at
// once, though the platform keeps the ratio it asked Qt for through the
// rest of a display frame: the screen's change drops what was kept.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/internal.h"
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

  // Within the display frame of the ratio just asked (a test takes far
  // less than one), so only the screen's change makes the platform ask again.
  platform_widget(h)->window()->windowHandle()->setScreen(twice);
  EXPECT_EQ(platform_dpr(platform_window(h)), 2.0);
  Paint(h, [](HDC) {});
  EXPECT_EQ(Surface(h).size(), QSize(400, 240));
}

}  // namespace
}  // namespace tlrx_test
