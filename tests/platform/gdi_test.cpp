// Drawing with the old pixel rules: lines without their end pixel, fills
// and shapes without their right and bottom edges, inversion, copied clip
// regions, memory contexts, no antialiasing, and counted objects.
#include <QImage>

#include <vector>

#include "platform/window/window_shared.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

// Pixels are compared as 0xRRGGBB. The helpers below mask off the top byte, so the image's alpha
// plays no part.
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;

class GdiTest : public PlatformTest {};

// Pixels of a surface that are neither of two colours.
int OtherPixels(const QImage& image, unsigned a, unsigned b) {
  // Used with black and white to prove that nothing was antialiased: a smoothed edge would leave
  // blended greys, and each of those would be counted.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const unsigned p = image.pixel(x, y) & 0xFFFFFF;
      if (p != a && p != b) ++n;
    }
  return n;
}

int CountPixels(const QImage& image, unsigned colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == colour) ++n;
  return n;
}

struct LineRow {
  int x0, y0, x1, y1;
  int length;   // pixels drawn: the end pixel is left out
};
// The length is the larger of the two distances, one pixel for each step along the longer axis.
// From 60,40 to 40,30 that is 20 across against 10 down, so 20; from 70,5 to 71,30 it is 25.
constexpr LineRow kLines[] = {
    {10, 10, 30, 10, 20}, {30, 12, 10, 12, 20}, {5, 5, 5, 25, 20},   {7, 25, 7, 5, 20},
    {40, 5, 60, 25, 20},  {60, 40, 40, 30, 20}, {70, 5, 71, 30, 25},
};

TEST_F(GdiTest, OnePixelLinesLeaveOutTheEndPixelAndMoveThePosition) {
  HWND h = MakeWindow(100, 60);
  for (const LineRow& l : kLines) {
    SCOPED_TRACE(testing::Message() << l.x0 << "," << l.y0 << " -> " << l.x1 << "," << l.y1);
    // Clears the line of the previous case. All cases share one window, and the count below must
    // see only its own line.
    Paint(
        h, [](HDC) {}, true);
    DWORD cp = 0;
    Paint(h, [&](HDC hdc) {
      MoveTo(hdc, l.x0, l.y0);
      LineTo(hdc, l.x1, l.y1);
      cp = GetCurrentPosition(hdc);
    });
    EXPECT_EQ(PixelAt(h, l.x0, l.y0), kBlack);
    EXPECT_EQ(PixelAt(h, l.x1, l.y1), kWhite);
    EXPECT_EQ(CountPixels(Surface(h), kBlack), l.length);
    // The position moves to the end point even though that pixel isn't drawn, so a following
    // LineTo starts there. x is in the low word and y in the high one: 30,10 gives 0x000A001E.
    EXPECT_EQ(cp, MAKELONG(static_cast<WORD>(l.x1), static_cast<WORD>(l.y1)));
  }
}

TEST_F(GdiTest, WidePensDrawTheirWidthInTheirColour) {
  HWND h = MakeWindow(100, 60);
  Paint(h, [](HDC hdc) {
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveTo(hdc, 10, 30);
    LineTo(hdc, 90, 30);
    // The pen is taken out of the context before it is deleted, as a selected object can't be
    // deleted.
    SelectObject(hdc, old);
    DeleteObject(pen);
  });
  int column = 0;
  // Column 50 is midway along the line, away from its ends, so the black pixels in it are the
  // pen's width alone.
  for (int y = 20; y < 40; ++y) column += PixelAt(h, 50, y) == kBlack ? 1 : 0;
  EXPECT_EQ(column, 4);
  EXPECT_EQ(OtherPixels(Surface(h), kBlack, kWhite), 0);
}

TEST_F(GdiTest, FillsExcludeTheirRightAndBottomEdges) {
  HWND h = MakeWindow(100, 60);
  Paint(h, [](HDC hdc) {
    RECT r{10, 10, 20, 15};
    FillRect(hdc, &r, GetStockObject(BLACK_BRUSH));
    RECT crossed{50, 50, 40, 40};   // not reordered: nothing
    FillRect(hdc, &crossed, GetStockObject(BLACK_BRUSH));
  });
  // The exact count also covers the crossed rectangle: anything drawn for it would add to the 50
  // pixels.
  EXPECT_EQ(CountPixels(Surface(h), kBlack), 10 * 5);
  EXPECT_EQ(PixelAt(h, 10, 10), kBlack);
  EXPECT_EQ(PixelAt(h, 19, 14), kBlack);
  EXPECT_EQ(PixelAt(h, 20, 14), kWhite);
  EXPECT_EQ(PixelAt(h, 19, 15), kWhite);
}

TEST_F(GdiTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  HWND h = MakeWindow(100, 60);
  constexpr COLORREF kGrey = RGB(200, 200, 200);
  Paint(h, [](HDC hdc) {
    HBRUSH b = CreateSolidBrush(kGrey);
    HGDIOBJ old = SelectObject(hdc, b);
    // The pen draws columns 10 and 29 and rows 10 and 19, and the brush fills what lies between.
    // Column 30 and row 20 stay untouched.
    Rectangle(hdc, 10, 10, 30, 20);
    SelectObject(hdc, old);
    DeleteObject(b);
  });
  struct Probe {
    int x, y;
    unsigned colour;
  } probes[] = {{10, 10, kBlack},   {29, 19, kBlack},   {29, 10, kBlack}, {10, 19, kBlack},
                {11, 11, 0xC8C8C8}, {28, 18, 0xC8C8C8}, {30, 15, kWhite}, {20, 20, kWhite}};
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(h, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(GdiTest, EllipseAndRoundRectStayInsideTheirRightAndBottomEdges) {
  HWND h = MakeWindow(100, 60);
  Paint(h, [](HDC hdc) {
    SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    Ellipse(hdc, 10, 10, 30, 30);
    RoundRect(hdc, 50, 10, 80, 40, 10, 10);
  });
  // Both helpers take a half-open range, in line with the shapes' own edges. They look for ink
  // anywhere in it, because a curve may touch its outermost column or row in only a few pixels.
  auto columnHasInk = [h](int x, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      if (PixelAt(h, x, y) == kBlack) return true;
    return false;
  };
  auto rowHasInk = [h](int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      if (PixelAt(h, x, y) == kBlack) return true;
    return false;
  };
  EXPECT_TRUE(columnHasInk(29, 10, 30));
  EXPECT_FALSE(columnHasInk(30, 0, 60));
  EXPECT_TRUE(rowHasInk(29, 10, 30));
  // Stops at column 45, since the rounded rectangle starts at 50 and does have ink in row 30.
  EXPECT_FALSE(rowHasInk(30, 0, 45));
  EXPECT_TRUE(columnHasInk(79, 10, 40));
  EXPECT_FALSE(columnHasInk(80, 0, 60));
  EXPECT_FALSE(rowHasInk(40, 45, 100));
  EXPECT_EQ(PixelAt(h, 50, 10), kWhite);   // the rounded corner
  EXPECT_EQ(OtherPixels(Surface(h), kBlack, kWhite), 0);
}

TEST_F(GdiTest, InvertRectComplementsEachPixel) {
  HWND h = MakeWindow(100, 60);
  Paint(h, [](HDC hdc) {
    HBRUSH b = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    RECT r{0, 0, 10, 10};
    FillRect(hdc, &r, b);
    DeleteObject(b);
    // Columns 5 to 9 lie over the coloured box and 10 to 14 over white. 0x123456 turns into
    // 0xEDCBA9, white into black, and column 15 is left out.
    RECT inv{5, 0, 15, 10};
    InvertRect(hdc, &inv);
  });
  EXPECT_EQ(PixelAt(h, 4, 5), 0x123456u);
  EXPECT_EQ(PixelAt(h, 5, 5), 0xEDCBA9u);
  EXPECT_EQ(PixelAt(h, 12, 5), kBlack);
  EXPECT_EQ(PixelAt(h, 15, 5), kWhite);
}

TEST_F(GdiTest, ACopyOfTheSurfaceTakenWhilePaintingStaysAsItWas) {
  // Shapes go through the shared painter, fills straight into the pixels
  // while it is still active: a copy taken between them must keep neither,
  // and the surface must get both (Qt copies an image being painted on
  // rather than share it).
  HWND h = MakeWindow(100, 60);
  QImage copy;
  Paint(h, [&](HDC hdc) {
    Ellipse(hdc, 10, 10, 30, 30);
    copy = Surface(h);
    RECT r{40, 10, 50, 20};
    FillRect(hdc, &r, GetStockObject(BLACK_BRUSH));
    Ellipse(hdc, 60, 10, 80, 30);
  });
  // Looks at the columns from left up to but not including right. The first ellipse, the box and
  // the second ellipse each have columns of their own, so each step can be checked alone.
  auto blackIn = [](const QImage& img, int left, int right) {
    return CountPixels(img.copy(left, 0, right - left, img.height()), kBlack);
  };
  const QImage now = Surface(h);
  EXPECT_GT(blackIn(copy, 0, 35), 0);
  EXPECT_EQ(blackIn(copy, 35, 100), 0);
  EXPECT_EQ(blackIn(now, 40, 50), 100);
  EXPECT_GT(blackIn(now, 55, 100), 0);
}

TEST_F(GdiTest, ClipRegionIsCopiedAndMeetsTheUpdateRegion) {
  HWND h = MakeWindow(100, 60);
  // The clip region covers 5 to 15 and the update region 0 to 10, so only 5 to 10 can be painted.
  // A fill of the whole window then leaves 5 x 5 pixels.
  Handlers().paint = [](HDC hdc, const PAINTSTRUCT&) {
    HRGN r = CreateRectRgn(5, 5, 15, 15);
    EXPECT_EQ(SelectClipRgn(hdc, r), SIMPLEREGION);
    EXPECT_TRUE(DeleteObject(r));   // the context keeps its own copy
    RECT box;
    GetClipBox(hdc, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 10);   // the update region ends at 10
    EXPECT_EQ(box.bottom, 10);
    RECT all{0, 0, 100, 60};
    FillRect(hdc, &all, GetStockObject(BLACK_BRUSH));
  };
  RECT update{0, 0, 10, 10};
  InvalidateRect(h, &update, FALSE);
  PumpMessages();
  EXPECT_EQ(CountPixels(Surface(h), kBlack), 5 * 5);
  EXPECT_EQ(PixelAt(h, 5, 5), kBlack);
  EXPECT_EQ(PixelAt(h, 9, 9), kBlack);
  EXPECT_EQ(PixelAt(h, 4, 5), kWhite);
}

TEST_F(GdiTest, RemovingTheClipRegionLeavesTheUpdateRegion) {
  HWND h = MakeWindow(100, 60);
  Paint(h, [](HDC hdc) {
    HRGN r = CreateRectRgn(5, 5, 15, 15);
    SelectClipRgn(hdc, r);
    DeleteObject(r);
    // A zero region removes the clip. The box is then the whole 100 x 60 update region again and
    // not the 10 x 10 square set before.
    SelectClipRgn(hdc, 0);
    RECT box;
    GetClipBox(hdc, &box);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 60);
  });
}

TEST_F(GdiTest, MemoryContextsBlitOntoTheSurface) {
  HWND h = MakeWindow(100, 60);
  Paint(h, [](HDC hdc) {
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bmp = CreateCompatibleBitmap(hdc, 8, 8);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT white{0, 0, 4, 8};
    FillRect(mem, &white, GetStockObject(WHITE_BRUSH));   // left half white, right black
    // The whole window is made grey first, so the black and white pixels checked below can only
    // have come from the blit.
    RECT black{0, 0, 100, 60};
    FillRect(hdc, &black, GetStockObject(GRAY_BRUSH));
    EXPECT_TRUE(BitBlt(hdc, 20, 20, 8, 8, mem, 0, 0, SRCCOPY));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
  });
  EXPECT_EQ(PixelAt(h, 20, 20), kWhite);
  // This is pixel 4,7 of the bitmap: the first column of the black half and the last row. Column
  // 28 after it is just past the copied width and must still be grey.
  EXPECT_EQ(PixelAt(h, 24, 27), kBlack);
  EXPECT_EQ(PixelAt(h, 28, 20), 0x808080u);
}

TEST_F(GdiTest, ObjectsAreCountedAndStockObjectsNeverDeleted) {
  HWND h = MakeWindow(100, 60);
  // Objects are counted against this starting value, because some may already exist before the
  // test makes its own.
  const int before = LiveGdiObjects();
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  HFONT font = CreateFont(-12, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_ROMAN,
                          "Times New Roman");
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(LiveGdiObjects(), before + 4);
  HDC hdc = GetDC(h);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  // A pen in use by a context must survive the attempt. The same call succeeds below, once the old
  // pen is back in place.
  EXPECT_FALSE(DeleteObject(pen));   // still selected
  SelectObject(hdc, oldPen);
  ReleaseDC(h, hdc);
  for (HGDIOBJ o : {pen, brush, font, rgn}) EXPECT_TRUE(DeleteObject(o));
  EXPECT_FALSE(DeleteObject(pen));   // already gone
  EXPECT_EQ(LiveGdiObjects(), before);
  for (int stock : {WHITE_BRUSH, LTGRAY_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT}) {
    EXPECT_NE(GetStockObject(stock), 0);
    // Stock objects are shared, so deleting one is refused, and the final count shows that nothing
    // changed.
    EXPECT_FALSE(DeleteObject(GetStockObject(stock)));
  }
  EXPECT_EQ(LiveGdiObjects(), before);
}

// Deleted pens and brushes leave their records for the next ones made:
// each new one draws by its own width, colour and style only, whatever was
// deleted before it, and its handle is a new one.
TEST_F(GdiTest, APenOrBrushMadeAfterOthersWereDeletedIsAsNew) {
  HWND h = MakeWindow(100, 60);
  std::vector<HGDIOBJ> handles;
  // More than are kept, deleted last to first: the last record kept is a
  // null pen nine pixels wide, the one before it a brush.
  for (int i = 0; i < 20; ++i) {
    // Even numbers are pens and odd ones brushes; every fourth, starting with 0, is a null pen.
    // Deleting from the back makes number 0 the last to go and brush number 1 the one before it.
    handles.push_back(i % 2 == 0 ? static_cast<HGDIOBJ>(
                                       CreatePen(i % 4 == 0 ? PS_NULL : PS_SOLID, 9, RGB(9, 9, 9)))
                                 : static_cast<HGDIOBJ>(CreateSolidBrush(RGB(7, 7, 7))));
  }
  for (auto o = handles.rbegin(); o != handles.rend(); ++o) EXPECT_TRUE(DeleteObject(*o));
  Paint(
      h, [](HDC) {}, true);
  Paint(h, [&](HDC hdc) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    // A stale handle must not come to mean a new object, so no deleted handle may be given out
    // again here.
    for (HGDIOBJ old : handles) EXPECT_NE(pen, old);
    HGDIOBJ kept = SelectObject(hdc, pen);
    MoveTo(hdc, 10, 30);
    LineTo(hdc, 90, 30);
    SelectObject(hdc, kept);
    EXPECT_TRUE(DeleteObject(pen));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    // Starts as a value other than black, so a call that left it alone would fail the comparison.
    COLORREF colour = 1;
    EXPECT_TRUE(platform_brush_color(brush, &colour));
    EXPECT_EQ(colour, RGB(0, 0, 0));
    const RECT r = {10, 40, 20, 45};
    FillRect(hdc, &r, brush);
    EXPECT_TRUE(DeleteObject(brush));
  });
  // The sum catches anything carried over from a deleted pen: a width of 9 would give far more
  // than 80 line pixels, and the null style would give none.
  EXPECT_EQ(CountPixels(Surface(h), kBlack), 80 + 50);   // the line one pixel wide, the box 10 x 5
  EXPECT_EQ(OtherPixels(Surface(h), kBlack, kWhite), 0);
}

TEST_F(GdiTest, SystemColoursKeepTheirClassicValues) {
  // The values are fixed, whatever colours the desktop's own theme uses.
  struct Row {
    int index;
    COLORREF colour;
  } rows[] = {
      {COLOR_WINDOW, RGB(255, 255, 255)},  {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
      {COLOR_BTNFACE, RGB(192, 192, 192)}, {COLOR_BTNSHADOW, RGB(128, 128, 128)},
      {COLOR_BTNTEXT, RGB(0, 0, 0)},       {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
      {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
  };
  for (const Row& r : rows) EXPECT_EQ(GetSysColor(r.index), r.colour) << r.index;
}

TEST_F(GdiTest, DeviceCapsAndMulDiv) {
  HWND h = MakeWindow(100, 60);
  HDC hdc = GetDC(h);
  // The tests count on 96 dots per inch, the figure that also turns points into pixels in the
  // first MulDiv rows below: 12 points are 12 * 96 / 72 = 16.
  EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 96);
  EXPECT_EQ(GetMapMode(hdc), MM_TEXT);
  ReleaseDC(h, hdc);
  struct Row {
    // Results round to the nearest whole number, with halves going away from zero: 5 * 3 / 2 = 7.5
    // gives 8, and -7.5 gives -8. A zero divisor or a result too large for an int gives -1.
    int n, num, den, expected;
  } rows[] =
      {
          {12, 96, 72, 16}, {10, 96, 72, 13}, {17, 96, 72, 23},
          {9, 96, 72, 12},  {5, 3, 2, 8},     {-5, 3, 2, -8},
          {7, 1, 0, -1},    {0, 5, 3, 0},     {100000, 100000, 1, -1},   // does not fit
      };
  for (const Row& r : rows)
    EXPECT_EQ(MulDiv(r.n, r.num, r.den), r.expected) << r.n << "*" << r.num << "/" << r.den;
}

}   // namespace
}   // namespace tlrx_test
