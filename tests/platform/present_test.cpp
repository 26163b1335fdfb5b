// What a paint shows reaches the top-level's backing store, the pixels Qt
// hands to the window system: the drawn pixels where the client is bare,
// and the child windows' own pixels where they lie over it.
#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QImage>
#include <QPaintEvent>
#include <QWindow>
#include <QWidget>

#include <utility>
#include <vector>

#include "platform/frame_clock.h"
#include "platform/internal.h"
#include "platform/present.h"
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
  HWND child = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kButton.x(), kButton.y(),
                            kButton.width(), kButton.height(), parent, static_cast<HMENU>(1), 0, nullptr);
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

// The window system handed pixels directly (as on X), recorded, where a
// test lets it take them.
struct DirectPuts {
  bool takes = true;
  QRegion taken;   // pixels of the widget put into
  QWidget* into = nullptr;   // the last put's widget and where the surface lay in it
  QPoint at;
  std::vector<std::pair<QPoint, QRegion>> each;   // every put: where the surface lay, what was put
  int calls = 0;   // taken or not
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

// Clients shown on screen, as on X: an X window of the client's own that the
// surface is put into, and Qt's backing store left out.
class PresentOnScreenTest : public PresentDirectTest {
 protected:
  void SetUp() override {
    PresentDirectTest::SetUp();
    ShowClientsOnScreen(true);
  }
};

TEST_F(PresentOnScreenTest, DrawnPixelsArePutIntoTheClientAndNotIntoTheStore) {
  HWND h = MakeWindow(kWidth, kHeight);
  QWidget* client = platform_widget(h);
  EXPECT_TRUE(client->testAttribute(Qt::WA_NativeWindow));
  EXPECT_TRUE(client->testAttribute(Qt::WA_PaintOnScreen));
  platform_frame_reset();
  g_puts.taken = QRegion();
  Paint(h, [](HDC hdc) { FillBox(hdc, 10, 10, 40, 30, RGB(200, 0, 0)); });
  EXPECT_EQ(g_puts.into, client);
  EXPECT_EQ(g_puts.at, QPoint(0, 0));
  EXPECT_TRUE(g_puts.taken.contains(QRect(10, 10, 30, 20)));
  const QImage store = StoreImage(h);
  if (!store.isNull()) {
    EXPECT_NE(store.pixel(ClientInStore(h) + QPoint(20, 20)) & 0xFFFFFF, qRgb(200, 0, 0) & 0xFFFFFF)
        << "the picture went into the backing store too";
  }
}

// Making the client's window waits on the server; it comes after the
// frame's window is shown, not before, and the windows made inside the
// client before then stay without windows of their own.
TEST_F(PresentOnScreenTest, TheClientsWindowIsMadeOnceTheFrameIsShown) {
  HWND h = CreateWindow(kTestClass, "Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kWidth, kHeight, 0,
                        0, 1, nullptr);
  ASSERT_NE(h, 0);
  HWND child = MakeButton(h);
  ASSERT_NE(child, 0);
  QWidget* client = platform_widget(h);
  EXPECT_EQ(client->internalWinId(), WId{0});
  EXPECT_FALSE(client->testAttribute(Qt::WA_PaintOnScreen));
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_NE(client->internalWinId(), WId{0});
  EXPECT_TRUE(client->testAttribute(Qt::WA_PaintOnScreen));
  ASSERT_NE(client->windowHandle(), nullptr);
  EXPECT_TRUE(client->windowHandle()->isVisible());
  EXPECT_EQ(platform_widget(child)->internalWinId(), WId{0});
  // Shown again after a hide, it keeps the window it has.
  const WId made = client->internalWinId();
  ShowWindow(h, SW_HIDE);
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_EQ(client->internalWinId(), made);
  PumpMessages();
  platform_frame_reset();
  g_puts = DirectPuts{};
  Paint(h, [](HDC hdc) { FillBox(hdc, 10, 10, 40, 30, RGB(200, 0, 0)); });
  EXPECT_EQ(g_puts.into, client);
  EXPECT_TRUE(g_puts.taken.contains(QRect(10, 10, 30, 20)));
  DestroyWindow(child);
  DestroyWindow(h);
}

TEST_F(PresentOnScreenTest, WhatChildrenCoverIsLeftToThem) {
  HWND h = MakeWindow(kWidth, kHeight);
  HWND child = MakeButton(h);
  ASSERT_NE(child, 0);
  platform_frame_reset();
  g_puts.taken = QRegion();
  Paint(h, [](HDC hdc) { FillBox(hdc, 0, 0, kWidth, kHeight, RGB(0, 0, 0)); });
  EXPECT_EQ(g_puts.taken, QRegion(0, 0, kWidth, kHeight).subtracted(QRegion(kButton)));
  DestroyWindow(child);
}

TEST_F(PresentOnScreenTest, APaintEventPutsTheWholeSurfaceAndTheChildrensWhateverItsRegion) {
  HWND h = MakeWindow(kWidth, kHeight);
  HWND child = MakeButton(h);
  ASSERT_NE(child, 0);
  // Something shown in this display frame already: the paint event's
  // showing goes at once all the same, not behind the new picture.
  platform_frame_reset();
  Paint(h, [](HDC hdc) { FillBox(hdc, 10, 10, 40, 30, RGB(200, 0, 0)); });
  g_puts = DirectPuts{};
  // Qt's region for such a client has been seen to lie elsewhere after a map.
  QPaintEvent e(QRect(0, 0, 5, 5));
  QCoreApplication::sendEvent(platform_widget(h), &e);
  const std::vector<std::pair<QPoint, QRegion>> expected = {
      {QPoint(0, 0), QRegion(0, 0, kWidth, kHeight).subtracted(QRegion(kButton))},
      {kButton.topLeft(), QRegion(kButton)}};
  EXPECT_EQ(g_puts.each, expected);
  EXPECT_EQ(g_puts.into, platform_widget(h));
  // The window inside has nothing to add of its own.
  g_puts = DirectPuts{};
  QPaintEvent childEvent(QRect(0, 0, 50, 40));
  QCoreApplication::sendEvent(platform_widget(child), &childEvent);
  EXPECT_EQ(g_puts.calls, 0);
  DestroyWindow(child);
}

// Qt would make the windows inside an X window of their own, each move of
// which costs round trips to the server; they are put into the top-level's.
TEST_F(PresentOnScreenTest, AChildsDrawingIsPutIntoTheTopLevelsClientAtItsPlace) {
  HWND h = MakeWindow(kWidth, kHeight);
  HWND child = CreateWindow(kTestClass, "", WS_CHILD | WS_VISIBLE, 100, 60, 50, 40, h, 0, 1, nullptr);
  ASSERT_NE(child, 0);
  PumpMessages();
  EXPECT_FALSE(platform_widget(child)->testAttribute(Qt::WA_NativeWindow));
  EXPECT_EQ(platform_widget(child)->internalWinId(), WId{0});
  platform_frame_reset();
  g_puts = DirectPuts{};
  Paint(child, [](HDC hdc) { FillBox(hdc, 5, 5, 15, 10, RGB(0, 200, 0)); });
  EXPECT_EQ(g_puts.into, platform_widget(h));
  EXPECT_EQ(g_puts.at, QPoint(100, 60));
  EXPECT_TRUE(g_puts.taken.contains(QRect(105, 65, 10, 5)));
  EXPECT_FALSE(g_puts.taken.intersects(QRect(0, 0, 100, 60))) << "only the child's pixels";
  DestroyWindow(child);
}

// A paint that also draws another window (a lamp on the panel switched by
// what the host sent) shows both together when it ends: one showing, with
// nothing of the paint's own picture left for the next frame.
TEST_F(PresentOnScreenTest, WhatAPaintDrawsElsewhereIsShownWithThePaintWhenItEnds) {
  HWND h = MakeWindow(kWidth, kHeight);
  HWND child = MakeButton(h);
  ASSERT_NE(child, 0);
  platform_frame_reset();
  g_puts = DirectPuts{};
  int putsInsideThePaint = -1;
  Paint(h, [&](HDC hdc) {
    HDC lamp = GetDC(child);
    FillBox(lamp, 0, 0, 10, 10, RGB(0, 200, 0));
    ReleaseDC(child, lamp);
    FillBox(hdc, 10, 10, 40, 30, RGB(200, 0, 0));
    putsInsideThePaint = g_puts.calls;
  });
  EXPECT_EQ(putsInsideThePaint, 0);
  EXPECT_TRUE(g_puts.taken.contains(QRect(10, 10, 30, 20))) << "the paint's own picture waited";
  EXPECT_TRUE(g_puts.taken.contains(QRect(kButton.topLeft(), QSize(10, 10))));
  DestroyWindow(child);
}

// Qt cannot paint such a client: a put that fails is not handed to Qt's
// update, whose paint event would put again, and so on every frame.
TEST_F(PresentOnScreenTest, APutThatFailsIsNotTriedAgainAndAgain) {
  HWND h = MakeWindow(kWidth, kHeight);
  platform_frame_reset();
  g_puts = DirectPuts{};
  g_puts.takes = false;
  Paint(h, [](HDC hdc) { FillBox(hdc, 10, 10, 40, 30, RGB(200, 0, 0)); });
  EXPECT_EQ(g_puts.calls, 1);
  for (int i = 0; i < 5; ++i) {
    platform_frame_reset();
    PumpMessages();
  }
  EXPECT_EQ(g_puts.calls, 1);
}

}  // namespace
}  // namespace tlrx_test
