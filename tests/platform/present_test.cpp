// What a paint shows reaches the top-level's backing store, the pixels Qt
// hands to the window system: the drawn pixels where the client is bare,
// and the child windows' own pixels where they lie over it.
#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QImage>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

#include "platform/base/frame_clock.h"
#include "platform/window/present.h"
#include "platform/window/window_impl.h"
#include "platform/window/window_shared.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 200;

// The top-level's backing store as an image (a copy), or a null image.
QImage StoreImage(HWND top) {
  QWidget* frame = platform_frame_widget(top);
  if (frame == nullptr || frame->backingStore() == nullptr) return QImage();
  QPaintDevice* device = frame->backingStore()->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return QImage();
  return static_cast<QImage*>(device)->copy();
}

// Where the client's top left lies in the top-level's backing store.
QPoint ClientInStore(HWND top) {
  return platform_widget(top)->mapTo(platform_frame_widget(top), QPoint(0, 0));
}

// An owner-drawn button over the client at kButton.
const QRect kButton(100, 60, 50, 40);
HWND MakeButton(HWND parent) {
  HWND child = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kButton.x(),
                            kButton.y(), kButton.width(), kButton.height(), parent,
                            static_cast<HMENU>(1), 0, nullptr);
  PumpMessages();
  return child;
}

class PresentTest : public PlatformTest {
 protected:
  // A button over the client and the client painted black under it: the
  // store holds the button's own pixels there and black around it, once
  // `reveal` (nothing, or what makes Qt show the store) has run.
  void ExpectAChildKeepsItsPixels(void (*reveal)(HWND)) {
    HWND h = MakeWindow(kWidth, kHeight);
    HWND child = MakeButton(h);
    ASSERT_NE(child, 0);
    platform_frame_reset();
    Paint(h, [](HDC hdc) { FillBox(hdc, 0, 0, kWidth, kHeight, RGB(0, 0, 0)); });
    reveal(h);
    const QImage store = StoreImage(h);
    ASSERT_FALSE(store.isNull());
    const QPoint at = ClientInStore(h);
    // The button's own picture is not the parent's black.
    const QRgb own = Surface(child).pixel(20, 20) & 0xFFFFFF;
    ASSERT_NE(own, 0u);
    EXPECT_EQ(store.pixel(at + QPoint(120, 80)) & 0xFFFFFF, own);
    EXPECT_EQ(store.pixel(at + QPoint(99, 80)) & 0xFFFFFF, 0u);
    EXPECT_EQ(store.pixel(at + QPoint(150, 80)) & 0xFFFFFF, 0u);
    DestroyWindow(child);
  }
};

TEST_F(PresentTest, DrawnPixelsReachTheBackingStoreAtTheClientsPlace) {
  HWND h = MakeWindow(kWidth, kHeight);
  struct Box {
    int left, top, right, bottom;
    COLORREF color;
  };
  const Box kBoxes[] = {
      {10, 10, 40, 30, RGB(200, 0, 0)},
      {250, 150, 300, 200, RGB(0, 120, 255)},   // reaching the client's corner
      {0, 90, 300, 95, RGB(10, 20, 30)},        // the whole width
  };
  for (const Box& b : kBoxes) {
    // A new display frame: the paint is shown at once, from its EndPaint.
    platform_frame_reset();
    Paint(h, [&b](HDC hdc) { FillBox(hdc, b.left, b.top, b.right, b.bottom, b.color); });
    const QImage store = StoreImage(h);
    ASSERT_FALSE(store.isNull());
    const QImage surface = Surface(h);
    const QPoint at = ClientInStore(h);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        ASSERT_EQ(store.pixel(at + QPoint(x, y)) & 0xFFFFFF, surface.pixel(x, y) & 0xFFFFFF)
            << "at " << x << "," << y;
    EXPECT_EQ(surface.pixel(b.left, b.top) & 0xFFFFFF,
              qRgb(GetRValue(b.color), GetGValue(b.color), GetBValue(b.color)) & 0xFFFFFF);
  }
}

TEST_F(PresentTest, AChildWindowKeepsItsPixelsOverTheParentsDrawing) {
  ExpectAChildKeepsItsPixels([](HWND) {});
}

// A repaint of a window and its children (a resize) is shown when the last
// of its paints ends, in the same display frame: the first picture shown
// must not leave the rest waiting for the next one.
TEST_F(PresentTest, AWindowAndItsChildrenRepaintedTogetherAreShownTogether) {
  HWND h = MakeWindow(kWidth, kHeight);
  const HWND children[] = {
      MakeButton(h),
      CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 120, 60, 30, h,
                   static_cast<HMENU>(2), 0, nullptr),
  };
  for (HWND c : children) ASSERT_NE(c, 0);
  PumpMessages();
  platform_frame_reset();
  for (HWND w : {h, children[0], children[1]}) TakeShownArea(w);
  Handlers().paint = [](HDC hdc, const PAINTSTRUCT&) {
    FillBox(hdc, 0, 0, kWidth, kHeight, RGB(0, 0, 0));
  };
  InvalidateRect(h, nullptr, TRUE);   // the children's areas too
  // The paints as the program's loop dispatches them, no frame tick between.
  MSG msg;
  int paints = 0;
  while (platform_message_waiting(&msg) && msg.message == WM_PAINT && GetMessage(&msg, 0, 0, 0)) {
    DispatchMessage(&msg);
    ++paints;
  }
  Handlers().paint = nullptr;
  EXPECT_EQ(paints, 3);
  for (HWND w : {h, children[0], children[1]}) {
    SCOPED_TRACE(w);
    const PlatformWindow* pw = platform_window(w);
    EXPECT_NE(TakeShownPixels(w), 0);    // it was painted and asked to be shown
    EXPECT_TRUE(pw->toShow.isEmpty());   // and handed to Qt already
  }
  for (HWND c : children) DestroyWindow(c);
}

// The window system handed pixels directly (as on X), recorded, where a
// test lets it take them.
struct DirectPuts {
  bool takes = true;
  QRegion taken;             // pixels of the widget put into
  QWidget* into = nullptr;   // the last put's widget and where the surface lay in it
  QPoint at;
  std::vector<std::pair<QPoint, QRegion>> each;   // every put: where the surface lay, what was put
  int calls = 0;                                  // taken or not
};
DirectPuts g_puts;

bool RecordingPut(QWidget* widget, const QImage&, const QRegion& region, QPoint at) {
  ++g_puts.calls;
  if (g_puts.takes) {
    g_puts.taken += region;
    g_puts.into = widget;
    g_puts.at = at;
    g_puts.each.emplace_back(at, region);
  }
  return g_puts.takes;
}

class PresentDirectTest : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    g_puts = DirectPuts{};
    platform_set_direct_put(RecordingPut);
  }
  void TearDown() override {
    platform_set_direct_put(nullptr);
    PresentTest::TearDown();
  }

  // What Qt does when the window system says the window is uncovered.
  static void Expose(HWND h) {
    QWindow* window = platform_frame_widget(h)->windowHandle();
    QExposeEvent e(QRegion(QRect(QPoint(0, 0), window->size())));
    QCoreApplication::sendEvent(window, &e);
  }

  // Every client pixel of the store is the surface's.
  static void ExpectStoreHoldsSurface(HWND h) {
    const QImage store = StoreImage(h);
    ASSERT_FALSE(store.isNull());
    const QImage surface = Surface(h);
    const QPoint at = ClientInStore(h);
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x)
        ASSERT_EQ(store.pixel(at + QPoint(x, y)) & 0xFFFFFF, surface.pixel(x, y) & 0xFFFFFF)
            << "at " << x << "," << y;
  }
};

TEST_F(PresentDirectTest, PixelsHandedOverDirectlyAreInTheStoreBeforeAnExposeShowsIt) {
  HWND h = MakeWindow(kWidth, kHeight);
  platform_frame_reset();
  g_puts.taken = QRegion();
  Paint(h, [](HDC hdc) { FillBox(hdc, 10, 10, 40, 30, RGB(200, 0, 0)); });
  const QPoint at = ClientInStore(h);
  EXPECT_TRUE(g_puts.taken.contains(QRect(10, 10, 30, 20).translated(at)));
  Expose(h);
  ExpectStoreHoldsSurface(h);
}

TEST_F(PresentDirectTest, AChildWindowKeepsItsPixelsWhenTheStoreCatchesUp) {
  ExpectAChildKeepsItsPixels(Expose);
}

TEST_F(PresentDirectTest, AShowingThroughTheStoreBringsEarlierDirectOnesWithIt) {
  HWND h = MakeWindow(kWidth, kHeight);
  platform_frame_reset();
  Paint(h, [](HDC hdc) { FillBox(hdc, 10, 10, 40, 30, RGB(200, 0, 0)); });
  // Too much for the direct way (say): this showing goes through the store.
  g_puts.takes = false;
  platform_frame_reset();
  Paint(h, [](HDC hdc) { FillBox(hdc, 200, 100, 260, 180, RGB(0, 0, 200)); });
  ExpectStoreHoldsSurface(h);
}

// A box the paint puts up runs a loop of its own, in which the window must
// go on showing what it draws.
TEST_F(PresentDirectTest, ABoxPutUpDuringAPaintShowsWhatWasDrawnBeforeIt) {
  HWND h = MakeWindow(kWidth, kHeight);
  platform_frame_reset();
  g_puts = DirectPuts{};
  int putsAfterTheBox = -1;
  Paint(h, [&](HDC) {
    HDC other = GetDC(h);
    FillBox(other, 10, 10, 40, 30, RGB(200, 0, 0));
    ReleaseDC(h, other);
    MessageBox(h, "Line lost", "Test", MB_OK);
    putsAfterTheBox = g_puts.calls;
  });
  EXPECT_GT(putsAfterTheBox, 0);
  EXPECT_TRUE(g_puts.taken.contains(QRect(10, 10, 30, 20).translated(ClientInStore(h))));
}

}   // namespace
}   // namespace tlrx_test
