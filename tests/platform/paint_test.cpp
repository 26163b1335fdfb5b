// Painting: persistent surfaces, erasing, the update region as the clip,
// fresh contexts, resizing, and counting of contexts.
#include <QImage>

#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

// Paints into windows and reads single pixels or whole surfaces back to see what was kept, erased
// or clipped. A test draws through a paint handler run by the queue or through GetDC, and compares
// the result with black for what it drew and white for the background. Other tests look at which
// windows are asked to paint, and in which order, after an invalidation. Rectangles leave out
// their right and bottom edges, and many of the probed pixels sit just inside and just outside
// such an edge.
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;

class PaintTest : public PlatformTest {};

// The rectangle is larger than the windows used here, so the context's clip alone decides where
// the black ends.
void FillAll(HDC hdc) {
  RECT all{0, 0, 1000, 1000};
  FillRect(hdc, &all, GetStockObject(BLACK_BRUSH));
}

TEST_F(PaintTest, WhatAPaintDoesNotDrawStaysAndEraseUsesTheClassBrush) {
  HWND h = MakeWindow(100, 60);
  Paint(h, FillAll);
  EXPECT_EQ(PixelAt(h, 50, 30), kBlack);
  // Empty paints follow the black one: without erasing the old pixels stay, and with erasing the
  // class brush turns them white.
  Paint(
      h, [](HDC) {}, /*erase=*/false);
  EXPECT_EQ(PixelAt(h, 50, 30), kBlack);
  Paint(
      h, [](HDC) {}, /*erase=*/true);
  EXPECT_EQ(PixelAt(h, 50, 30), kWhite);
}

TEST_F(PaintTest, PaintIsClippedToTheUpdateRegion) {
  HWND h = MakeWindow(100, 60);
  Handlers().paint = [](HDC hdc, const PAINTSTRUCT& ps) {
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    RECT box;
    EXPECT_EQ(GetClipBox(hdc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 20);
    FillAll(hdc);
  };
  RECT part{10, 5, 30, 20};
  InvalidateRect(h, &part, FALSE);
  RECT update;
  // Asking for the update rectangle does not use it up: the paint that follows still gets it, and
  // only after that paint is there none left.
  EXPECT_TRUE(GetUpdateRect(h, &update, FALSE));
  EXPECT_EQ(update.right, 30);
  PumpMessages();
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  // The rectangle covers x 10 to 29 and y 5 to 19, so (29, 19) is its last black pixel, and one
  // step further right or down is white again.
  struct Probe {
    int x, y;
    unsigned colour;
  } probes[] = {{10, 5, kBlack},  {29, 19, kBlack}, {30, 19, kWhite},
                {29, 20, kWhite}, {9, 5, kWhite},   {10, 4, kWhite}};
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(h, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(PaintTest, EveryPaintGetsAFreshContext) {
  HWND h = MakeWindow(100, 60);
  Paint(h, [](HDC hdc) {
    HRGN r = CreateRectRgn(0, 0, 5, 5);
    SelectClipRgn(hdc, r);
    // Selecting a clip region copies it, so the region can be deleted while the context is still
    // in use.
    DeleteObject(r);
    MoveTo(hdc, 40, 40);
    SetTextAlign(hdc, TA_BOTTOM | TA_UPDATECP);
    SetBkMode(hdc, TRANSPARENT);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    SetMapMode(hdc, 3);
  });
  Paint(h, [](HDC hdc) {
    RECT box;
    GetClipBox(hdc, &box);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 60);
    EXPECT_EQ(GetCurrentPosition(hdc), 0u);
    EXPECT_EQ(GetMapMode(hdc), MM_TEXT);
    // These setters return the previous value, so setting something is a way to read what the
    // fresh context started with.
    EXPECT_EQ(SetBkMode(hdc, OPAQUE), OPAQUE);
    EXPECT_EQ(SetTextAlign(hdc, 0), TA_TOP | TA_LEFT | TA_NOUPDATECP);
    EXPECT_EQ(SetTextColor(hdc, 0), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(hdc, 0), RGB(255, 255, 255));
    // The line starts at the default position (0, 0) and leaves out its end point, so it covers x
    // 0 to 9 in row 0.
    LineTo(hdc, 10, 0);   // the default pen: black, one pixel
  });
  EXPECT_EQ(PixelAt(h, 0, 0), kBlack);
  EXPECT_EQ(PixelAt(h, 9, 0), kBlack);
  EXPECT_EQ(PixelAt(h, 9, 1), kWhite);
}

TEST_F(PaintTest, InvalidatingDuringAPaintPaintsAgain) {
  HWND h = MakeWindow(100, 60);
  int paints = 0;
  Handlers().paint = [&paints, h](HDC, const PAINTSTRUCT&) {
    // Only the first paint invalidates again; without that condition every paint would ask for
    // another and the pump would not run dry.
    if (++paints == 1) InvalidateRect(h, nullptr, FALSE);
  };
  InvalidateRect(h, nullptr, FALSE);
  PumpMessages();
  EXPECT_EQ(paints, 2);
}

TEST_F(PaintTest, ResizeKeepsTheOldPixelsAtTheTopLeft) {
  HWND h = MakeWindow(100, 60);
  Paint(h, [](HDC hdc) {
    RECT r{90, 50, 100, 60};
    FillRect(hdc, &r, GetStockObject(BLACK_BRUSH));
  });
  ResizeClient(h, 150, 90);
  // Every pixel: the old picture at the top left, the background beside
  // it and below it.
  const SurfacePixels grown = PixelsOf(h);
  ASSERT_EQ(grown.width, 150);
  ASSERT_EQ(grown.height, 90);
  int wrong = 0;
  for (int y = 0; y < grown.height; ++y)
    for (int x = 0; x < grown.width; ++x) {
      // The old box reached the former bottom right corner, so stretched or shifted pixels would
      // show up as wrong ones.
      const bool drawn = x >= 90 && x < 100 && y >= 50 && y < 60;
      wrong += grown.pixels[static_cast<std::size_t>(y * grown.width + x)] !=
               (drawn ? kBlack : kWhite);
    }
  EXPECT_EQ(wrong, 0);
  ResizeClient(h, 96, 56);
  // Shrinking cuts the picture off and does not scale it: (95, 55) is now the last pixel and still
  // lies inside the black box.
  EXPECT_EQ(PixelAt(h, 95, 55), kBlack);
}

TEST_F(PaintTest, AnInvertedEmptyOrOutsideRectangleInvalidatesNothing) {
  HWND h = MakeWindow(100, 60);
  // Clears what creating the window left to paint, which would otherwise make the first check
  // fail.
  PumpMessages();
  // In turn: left and right swapped, top and bottom swapped, no width, starting exactly at the
  // right edge, and ending exactly at the top left corner.
  const RECT nothing[] = {
      {30, 5, 10, 20}, {10, 20, 30, 5}, {10, 5, 10, 20}, {100, 0, 120, 60}, {-20, -20, 0, 0}};
  for (const RECT& r : nothing) {
    InvalidateRect(h, &r, TRUE);
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE))
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST_F(PaintTest, InvalidatingAParentRepaintsTheChildrenItCovers) {
  HWND h = MakeWindow(100, 60);
  HWND inside = CreateWindow(kTestClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, h, 0, 1,
                             nullptr);
  HWND outside = CreateWindow(kTestClass, "", WS_CHILD | WS_VISIBLE, 70, 10, 20, 20, h, 0, 1,
                              nullptr);
  PumpMessages();
  // Covers the first child, which spans 10 to 30 both ways, and stops well short of the second,
  // which starts at x 70.
  RECT part{0, 0, 40, 40};
  StartRecordingMessages();
  InvalidateRect(h, &part, TRUE);
  PumpMessages();
  const std::vector<Seen> expected = {{h, WM_PAINT, 0}, {inside, WM_PAINT, 0}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_PAINT}), expected);
  (void)outside;
}

// UpdateWindow paints the window, then each child as the window's paint
// left them, in the order they were made: more children than it lists on
// the stack, one the parent's paint makes and one it destroys.
TEST_F(PaintTest, UpdateWindowPaintsEveryChildThePaintLeftInOrder) {
  HWND h = MakeWindow(200, 120);
  constexpr int kColumns = 10, kRows = 8, kSide = 10;   // 80 children, beyond the 64 on the stack
  std::vector<HWND> children;
  for (int i = 0; i < kColumns * kRows; ++i)
    children.push_back(CreateWindow(kTestClass, "", WS_CHILD | WS_VISIBLE, 5 + (i % kColumns) * 15,
                                    5 + (i / kColumns) * 14, kSide, kSide, h, 0, 1, nullptr));
  PumpMessages();
  HWND made = 0;
  Handlers().any = [&](HWND hWnd, UINT msg, WPARAM, LPARAM, bool*) -> LRESULT {
    // The test on made lets this run for the first paint of the parent only. Child 3 is destroyed
    // before its turn, and the new child lies clear of the grid, which ends at x 150.
    if (msg == WM_PAINT && hWnd == h && made == 0) {
      DestroyWindow(children[3]);
      made = CreateWindow(kTestClass, "", WS_CHILD | WS_VISIBLE, 180, 100, kSide, kSide, h, 0, 1,
                          nullptr);
    }
    return 0;
  };
  InvalidateRect(h, nullptr, TRUE);
  StartRecordingMessages();
  // No pump follows, so the paints recorded are those UpdateWindow makes itself: the parent, 79
  // remaining children and the new one, 81 in all.
  UpdateWindow(h);
  std::vector<Seen> expected = {{h, WM_PAINT, 0}};
  for (std::size_t i = 0; i < children.size(); ++i)
    if (i != 3) expected.push_back({children[i], WM_PAINT, 0});
  expected.push_back({made, WM_PAINT, 0});
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_PAINT}), expected);
  // The handler refers to local variables of this test, so it is taken out before they go.
  Handlers().any = nullptr;
}

TEST_F(PaintTest, ContextsAreCountedAndReleased) {
  HWND h = MakeWindow(100, 60);
  const int before = LiveDCs();
  HDC a = GetDC(h);
  HDC m = CreateCompatibleDC(a);
  EXPECT_EQ(LiveDCs(), before + 2);
  EXPECT_TRUE(DeleteDC(m));
  EXPECT_EQ(ReleaseDC(h, a), 1);
  // A paint has to give back its own context too, or the count would end above where it began.
  Paint(h, FillAll);
  EXPECT_EQ(LiveDCs(), before);
}

TEST_F(PaintTest, GetDcDrawsOnTheSurfaceOutsideAPaint) {
  HWND h = MakeWindow(100, 60);
  HDC hdc = GetDC(h);
  RECT r{0, 0, 10, 10};
  FillRect(hdc, &r, GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, hdc);
  EXPECT_EQ(PixelAt(h, 9, 9), kBlack);
  EXPECT_EQ(PixelAt(h, 10, 9), kWhite);
}

// A hidden child gets its pixels when first drawn on or shown; what it
// holds then, and after, is what it held with pixels made at once: drawing
// while hidden is kept through resizes, and the first showing paints it.
TEST_F(PaintTest, AHiddenChildsPixelsMadeLateAreThePixelsMadeAtOnce) {
  struct Pictures {
    SurfacePixels untouched, drawnHidden, resizedHidden, shown;
  };
  auto run = [this](bool atOnce) {
    // Chosen before any window is made, so that it holds for all windows of this run.
    MakeSurfacesAtOnce(atOnce);
    HWND h = MakeWindow(100, 60);
    HWND quiet = CreateWindow(kTestClass, "", WS_CHILD, 5, 5, 30, 20, h, 0, 1, nullptr);
    HWND drawn = CreateWindow(kTestClass, "", WS_CHILD, 40, 5, 30, 20, h, 0, 1, nullptr);
    // Both children change size before anything is drawn on them, so pixels made late must come
    // out at the new size, 40 by 30.
    MoveWindow(quiet, 5, 5, 40, 30, FALSE);
    MoveWindow(drawn, 40, 5, 40, 30, FALSE);
    InvalidateRect(drawn, nullptr, TRUE);   // while hidden: kept for the first showing
    Pictures p;
    p.untouched = PixelsOf(quiet);
    HDC hdc = GetDC(drawn);
    const RECT box{2, 2, 12, 12};
    FillRect(hdc, &box, GetStockObject(BLACK_BRUSH));
    ReleaseDC(drawn, hdc);
    p.drawnHidden = PixelsOf(drawn);
    MoveWindow(drawn, 40, 5, 50, 40, FALSE);
    p.resizedHidden = PixelsOf(drawn);
    ShowWindow(quiet, SW_SHOW);
    ShowWindow(drawn, SW_SHOW);
    PumpMessages();
    p.shown = PixelsOf(drawn);
    EXPECT_EQ(PixelsOf(quiet).width, 40);
    DestroyWindow(h);
    PumpMessages();
    return p;
  };
  const Pictures atOnce = run(true);
  const Pictures late = run(false);
  EXPECT_EQ(late.untouched, atOnce.untouched);
  EXPECT_EQ(late.drawnHidden, atOnce.drawnHidden);
  EXPECT_EQ(late.resizedHidden, atOnce.resizedHidden);
  EXPECT_EQ(late.shown, atOnce.shown);
  // The index below counts in rows of 50, so the width has to be right first: 3 * 50 + 3 is pixel
  // (3, 3), inside the box drawn from 2 to 11.
  ASSERT_EQ(late.resizedHidden.width, 50);
  EXPECT_EQ(late.resizedHidden.pixels[3 * 50 + 3], kBlack)
      << "drawn while hidden, kept through a resize";
}

}   // namespace
}   // namespace tlrx_test
