// Lines, fills, inversions and the clear on the headless surface, with the
// colour rule in both display modes.
#include <gtest/gtest.h>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/windraw/render_fixture.h"
#include "tty/tty.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

namespace {

using namespace windraw_test;

// Drives the drawing primitives inside the fixture's paint and checks the resulting pixels against
// tables of expected rectangles, widths and colours. Tests set the globals the primitives read
// (bundles, their indices, display_mode, the scale), paint over grey, then take a picture and
// measure it by colour. Expected coordinates come from the 650 x 490 client with the panel hidden:
// x maps to 5 + 2x and y to 485 - 2y, since LCD y runs upwards.
struct FillCase {
  CGI_Point bl, tr;
  RECT filled;   // at factors 2.0
};

// One LCD row below lcdRect is filled and the top two pixel rows of
// lcdRect are not; a single point covers one LCD unit each way.
const FillCase kFills[] = {
    {{0, 0}, {319, 239}, {5, 7, 645, 487}},
    {{10, 10}, {10, 10}, {25, 465, 27, 467}},
    {{10, 5}, {300, 200}, {25, 85, 607, 477}},
};

// The window rectangle is half-open and reaches one LCD unit past the corner points: for {10, 5}
// to {300, 200}, left is 5 + 20 = 25, right 5 + 600 + 2 = 607, top 485 - 400 = 85 and bottom 485 -
// 10 + 2 = 477.
TEST_F(RenderTest, FillCoversExactlyItsWindowRectangle) {
  for (const FillCase& c : kFills) {
    Paint([&] { fill_rect(c.bl, c.tr); });
    const Image img = Shot();
    const RECT& r = c.filled;
    EXPECT_EQ(BoundsOf(img, kBlack), r) << Str(BoundsOf(img, kBlack));
    // Bounds alone would accept a hollow shape; the equal pixel count shows that the rectangle is
    // solid.
    EXPECT_EQ(CountOf(img, kBlack), long{r.right - r.left} * (r.bottom - r.top));
  }
}

TEST_F(RenderTest, InvertComplementsTheSameRectangleTwice) {
  const CGI_Point bl = {10, 10}, tr = {20, 30};
  Paint([&] {
    // The fill ends at 5 + 30 + 2 = 37, inside the inverted span 25 to 47, so one inversion meets
    // both black and grey.
    fill_rect(CGI_Point{0, 0}, CGI_Point{15, 239});   // black on the left half of the box
    invert_rect(bl, tr);
  });
  Image img = Shot();
  // Window rectangle (25, 425, 47, 467): black became white, grey its complement.
  EXPECT_EQ(Pixel(img, 25, 425), kWhite);
  EXPECT_EQ(Pixel(img, 46, 466), 0x7F7F7Fu);
  EXPECT_EQ(Pixel(img, 47, 466), kGrey);
  EXPECT_EQ(Pixel(img, 46, 467), kGrey);
  EXPECT_EQ(BoundsOf(img, 0x7F7F7Fu), (RECT{37, 425, 47, 467}));
  display_mode = 1;   // an inversion ignores the display mode
  Paint([&] {
    invert_rect(bl, tr);
    invert_rect(bl, tr);
  });
  img = Shot();
  // The second inversion cancels the first, so the grey prefill must be back everywhere.
  EXPECT_EQ(CountOf(img, kGrey), long{img.width()} * img.height());
}

// Vertical extent of the ink in one column.
int ThicknessAt(const Image& img, int x, unsigned colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y) n += Pixel(img, x, y) == colour;
  return n;
}

struct WidthCase {
  bool panel;           // 650 x 490: factor 2.0 hidden, 1.6625 shown
  std::int16_t width;   // the bundle's width
  int pixels;
};

const WidthCase kWidths[] = {
    {false, 1, 2}, {false, 3, 6}, {false, 0, 1}, {false, -4, 1},
    {true, 1, 1},  {true, 2, 3},  {true, 0, 1},
};

TEST_F(RenderTest, LineWidthIsBundleWidthTimesHorizontalFactor) {
  for (const WidthCase& c : kWidths) {
    Resize(650, 490, c.panel);
    linebun[0].width = c.width;
    Paint([] { draw_line(CGI_Point{50, 100}, CGI_Point{150, 100}); });
    // Measures the middle column, where the line's ends cannot affect the thickness.
    POINT mid;
    const CGI_Point m = {100, 100};
    translatePoint(&m, &mid);
    EXPECT_EQ(ThicknessAt(Shot(), mid.x, kBlack), c.pixels)
        << "width " << c.width << " panel " << c.panel;
  }
}

// GDI leaves out a line's last point but moves the position to it, so the half-open right bound of
// the ink is exactly to.x.
TEST_F(RenderTest, OnePixelLineOmitsItsEndPixelAndLeavesThePositionThere) {
  Resize(650, 490, true);   // a one-pixel pen
  POINT cp = {0, 0};
  Paint([&] {
    draw_line(CGI_Point{10, 100}, CGI_Point{100, 100});
    // Has to be read inside the paint, because TestWndProc sets myDC back to 0 afterwards.
    const DWORD pos = GetCurrentPosition(myDC);
    cp = POINT{static_cast<std::int16_t>(LOWORD(pos)), static_cast<std::int16_t>(HIWORD(pos))};
  });
  POINT from, to;
  const CGI_Point a = {10, 100}, b = {100, 100};
  translatePoint(&a, &from);
  translatePoint(&b, &to);
  EXPECT_EQ(cp, to);
  const Image img = Shot();
  EXPECT_EQ(BoundsOf(img, kBlack),
            (RECT{from.x, from.y, to.x, static_cast<std::int16_t>(from.y + 1)}));
}

// In mode 0, index 1 is black and the other indices tested are white; modes 1 and 7 both swap the
// two.
struct ColourCase {
  std::int16_t mode, colr_ind;
  unsigned colour;
};

const ColourCase kColours[] = {
    {0, 1, kBlack}, {0, 0, kWhite}, {0, 2, kWhite}, {0, -1, kWhite},
    {1, 1, kWhite}, {1, 0, kBlack}, {1, 2, kBlack}, {7, 1, kWhite},
};

TEST_F(RenderTest, ColourRuleForLinesAndFills) {
  for (const ColourCase& c : kColours) {
    display_mode = c.mode;
    linebun[3].colr_ind = c.colr_ind;
    linebun[3].width = 2;   // 4 pixels: row 85 is inside whatever way the pen straddles
    fillbun[5].colr_ind = c.colr_ind;
    line_index = 3;
    fill_index = 5;
    Paint([] {
      draw_line(CGI_Point{10, 200}, CGI_Point{100, 200});
      fill_rect(CGI_Point{10, 10}, CGI_Point{100, 100});
    });
    const Image img = Shot();
    EXPECT_EQ(Pixel(img, 50, 85), c.colour) << "line, mode " << c.mode << " index " << c.colr_ind;
    // The fill covers columns 25 to 206 and rows 285 to 466, so this point is well inside.
    EXPECT_EQ(Pixel(img, 100, 300), c.colour) << "fill, mode " << c.mode << " index " << c.colr_ind;
  }
}

struct ClearCase {
  std::int16_t mode;
  bool panel;
  unsigned inside;
};

const ClearCase kClears[] = {
    {0, false, kWhite}, {1, false, kBlack}, {0, true, kWhite}, {1, true, kBlack}};

TEST_F(RenderTest, ClearFillsTheBorderRectangleInsideAOnePixelFrame) {
  for (const ClearCase& c : kClears) {
    Resize(650, 490, c.panel);
    display_mode = c.mode;
    Paint([] { clear_screen(0); });
    const Image img = Shot();
    const RECT& b = lcdBoarderRect;
    const int last_x = b.right - 1, last_y = b.bottom - 1;
    // The frame, black in both modes.
    for (const POINT p :
         {POINT{0, 0}, POINT{static_cast<std::int16_t>(last_x), 0},
          POINT{0, static_cast<std::int16_t>(last_y)},
          POINT{static_cast<std::int16_t>(last_x), static_cast<std::int16_t>(last_y)},
          POINT{static_cast<std::int16_t>(last_x / 2), 0}}) {
      EXPECT_EQ(Pixel(img, p.x, p.y), kBlack) << "frame (" << p.x << ", " << p.y << ")";
    }
    // last_x and last_y are the frame's own column and row, which the half-open rectangle leaves
    // out.
    const RECT inner = {1, 1, static_cast<std::int16_t>(last_x), static_cast<std::int16_t>(last_y)};
    const long inner_area = long{inner.right - inner.left} * (inner.bottom - inner.top);
    if (c.inside == kWhite) {
      EXPECT_EQ(BoundsOf(img, kWhite), inner);
      EXPECT_EQ(CountOf(img, kWhite), inner_area);
    } else {
      // Frame and interior are both black here, so the count is the area of the whole border
      // rectangle, which starts at (0, 0).
      EXPECT_EQ(CountOf(img, kBlack), long{b.right} * b.bottom);
    }
    // Nothing beyond the border rectangle: the panel strips stay untouched.
    EXPECT_EQ(BoundsOf(img, kGrey, false), b);
  }
}

TEST_F(RenderTest, EveryPrimitiveReleasesWhatItMakes) {
  // Counted after SetUp, so objects the fixture keeps belong to the baseline.
  const int live = tlrx_test::LiveGdiObjects();
  linebun[0].width = 3;
  Paint([] {
    clear_screen(0);
    draw_line(CGI_Point{0, 0}, CGI_Point{320, 240});
    fill_rect(CGI_Point{10, 10}, CGI_Point{50, 50});
    invert_rect(CGI_Point{20, 20}, CGI_Point{60, 60});
    save_window();
    set_window(CGI_Point{10, 10}, CGI_Point{200, 200});
    init_window();
    restore_window();
  });
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live);
}

}   // namespace
