// A top-level's surface on a real X server (Xvfb, Qt's xcb platform): what
// a paint shows is in the window, read back from the server, after resizes
// that make new surfaces in memory shared with the server, and in memory
// one of them let go of.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/window/surface_memory.h"
#include "platform/window/window_shared.h"
#include "platform/x11/present_x11.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

xcb_connection_t* Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The client's pixels as the X server holds them in its top-level's
// window, 0x00RRGGBB; null on failure.
QImage WindowPixels(HWND h) {
  QWidget* client = platform_widget(h);
  xcb_connection_t* c = Connection();
  if (c == nullptr || client->window()->windowHandle() == nullptr) return QImage();
  const auto window = static_cast<xcb_window_t>(client->window()->windowHandle()->winId());
  const QPoint at = client->mapTo(client->window(), QPoint(0, 0));
  const QSize size = client->size();
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(
          c,
          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(at.x()),
                        static_cast<std::int16_t>(at.y()), static_cast<std::uint16_t>(size.width()),
                        static_cast<std::uint16_t>(size.height()), ~0u),
          nullptr),
      &std::free);
  if (!reply || xcb_get_image_data_length(reply.get()) < size.width() * size.height() * 4)
    return QImage();
  QImage pixels(size, QImage::Format_RGB32);
  const std::uint8_t* data = xcb_get_image_data(reply.get());
  for (int y = 0; y < size.height(); ++y)
    std::memcpy(pixels.scanLine(y), data + static_cast<std::size_t>(y) * size.width() * 4,
                static_cast<std::size_t>(size.width()) * 4);
  return pixels;
}

// The colour bits alone: the server's fourth byte is not our alpha.
QImage Rgb(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) row[x] &= 0xFFFFFF;
  }
  return out;
}

// Pumps until the window on the server holds the surface (two seconds at
// most: showings wait for the display frame); true when it does.
bool ShownOnServer(HWND h) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  do {
    PumpMessages();
    if (Rgb(WindowPixels(h)) == Rgb(Surface(h))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// Puts a window of another client over the rectangle of the client, and
// takes it away: the server loses the client's pixels there.
void CoverAndUncover(HWND h, const QRect& r) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  QWidget* widget = platform_widget(h);
  const auto frame = static_cast<xcb_window_t>(widget->window()->windowHandle()->winId());
  const QPoint inFrame = widget->mapTo(widget->window(), r.topLeft());
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
      xcb_translate_coordinates_reply(
          c,
          xcb_translate_coordinates(c, frame, screen->root, static_cast<std::int16_t>(inFrame.x()),
                                    static_cast<std::int16_t>(inFrame.y())),
          nullptr),
      &std::free);
  ASSERT_TRUE(at);
  const xcb_window_t cover = xcb_generate_id(c);
  const std::uint32_t values[] = {0xff0000, 1};   // red, override-redirect
  xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, screen->root, at->dst_x, at->dst_y,
                    static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(r.height()),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, cover);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_destroy_window(c, cover);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

class XSurfaceTest : public PlatformTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "needs Qt's xcb platform on an X server";
    PlatformTest::SetUp();
  }

  // Sizes the client, paints a picture of its own for the step (a box
  // whose place follows the size, so that rows of the wrong length show)
  // and checks the window on the server holds it.
  void ResizeAndShow(HWND h, int width, int height, int step) {
    ResizeClient(h, width, height);
    PumpMessages();
    const COLORREF ground = RGB(40 * step, 120, 250 - 30 * step);
    Paint(h, [&](HDC hdc) {
      FillBox(hdc, 0, 0, width, height, ground);
      FillBox(hdc, width / 3, height / 4, width / 3 + 37, height / 4 + 23, RGB(0, 0, 0));
    });
    const QImage surface = Rgb(Surface(h));
    ASSERT_EQ(surface.size(), QSize(width, height));
    ASSERT_EQ(surface.pixel(width / 3 + 1, height / 4 + 1) & 0xFFFFFF, 0u);
    ASSERT_EQ(surface.pixel(1, 1) & 0xFFFFFF,
              qRgb(GetRValue(ground), GetGValue(ground), GetBValue(ground)) & 0xFFFFFF);
    EXPECT_TRUE(ShownOnServer(h)) << "step " << step << ", " << width << " x " << height;
  }
};

TEST_F(XSurfaceTest, AResizedWindowShowsItsPictureInMemoryAResizeLetGoOf) {
  HWND h = MakeWindow(300, 200);
  ResizeAndShow(h, 300, 200, 0);
  ResizeAndShow(h, 262, 175, 1);
  const int made = SharedSegmentsMade();
  if (made == 0) GTEST_SKIP() << "no memory can be shared with the X server here";
  // Back and forth: each takes the memory the one before let go of.
  ResizeAndShow(h, 300, 200, 2);
  ResizeAndShow(h, 262, 175, 3);
  EXPECT_EQ(SharedSegmentsMade(), made);
  // Larger than either: a new one.
  ResizeAndShow(h, 340, 230, 4);
  EXPECT_EQ(SharedSegmentsMade(), made + 1);
  // Much smaller than the one let go of, which would hold memory unused.
  ResizeAndShow(h, 200, 150, 5);
  EXPECT_EQ(SharedSegmentsMade(), made + 2);
  DestroyWindow(h);
}

TEST_F(XSurfaceTest, TheMemoryLetGoOfIsGivenBackWhenNoResizeFollows) {
  HWND h = MakeWindow(300, 200);
  ResizeAndShow(h, 262, 175, 1);
  const int made = SharedSegmentsMade();
  if (made == 0) GTEST_SKIP() << "no memory can be shared with the X server here";
  // Longer than any pause within a drag of the window's edge.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ResizeAndShow(h, 300, 200, 2);
  EXPECT_EQ(SharedSegmentsMade(), made + 1);
  DestroyWindow(h);
}

// The picture was put into the window behind the backing store's back: the
// store catches up before Qt shows it for the uncovered part.
TEST_F(XSurfaceTest, AnUncoveredWindowShowsItsPictureAgain) {
  HWND h = MakeWindow(300, 200);
  ResizeAndShow(h, 300, 200, 1);
  Paint(h, [](HDC hdc) { FillBox(hdc, 60, 50, 150, 100, RGB(0, 160, 0)); });
  ASSERT_TRUE(ShownOnServer(h));
  CoverAndUncover(h, QRect(50, 40, 120, 80));
  EXPECT_TRUE(ShownOnServer(h));
  DestroyWindow(h);
}

// A top-level past the cap gets its surface shared with the server, and
// still says once that it is drawn in its top left part only.
TEST_F(XSurfaceTest, AWindowPastTheCapSaysSoOnceInSharedMemoryToo) {
  HWND h = MakeWindow(300, 200);
  ResizeAndShow(h, 262, 175, 1);
  if (SharedSegmentsMade() == 0) GTEST_SKIP() << "no memory can be shared with the X server here";
  TakeDiagnostics();
  constexpr int kPast = kMaxSurfaceSide + 100;
  const int made = SharedSegmentsMade();
  ResizeClient(h, kPast, kPast);
  PumpMessages();
  ResizeClient(h, kPast, kPast - 1);
  PumpMessages();
  EXPECT_EQ(Surface(h).size(), QSize(kMaxSurfaceSide, kMaxSurfaceSide));
  EXPECT_GT(SharedSegmentsMade(), made) << "the surface is shared with the server";
  const std::vector<std::string> said = TakeDiagnostics();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("is drawn in its top left 8192 x 8192 only"), std::string::npos)
      << said[0];
  DestroyWindow(h);
}

}   // namespace
}   // namespace tlrx_test
