// Host points and window sizes the renderer cannot trust: points beyond the
// LCD or meant as negative, crossed clip boxes, windows too small for the
// LCD, absurd scales and widths. None may crash, leak, or draw where the
// rules say nothing is drawn; the sanitizer build checks the conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/windraw/render_fixture.h"
#include "windraw/coords.h"
#include "windraw/fonts.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"
#include "windraw/text.h"

namespace {

using namespace windraw_test;

struct OutsideCase {
  CGI_Point lcd;
  POINT win;   // at factors 2.0
};

// Coordinates are read as the host's signed numbers and the result kept in
// the coordinate range: left of, below or above the LCD lands there.
const OutsideCase kOutside[] = {
    {{65535, 120}, {3, 245}},   // h = -1: one unit left of the LCD
    {{0, 241}, {5, 3}},         // one row above the top
    {{0, 300}, {5, -115}},
    {{321, 0}, {647, 485}},   // one unit right of the LCD
    {{32767, 0}, {WINDRAW_MAX_COORD, 485}},
    {{32768, 0}, {WINDRAW_MIN_COORD, 485}},   // h = -32768
    {{0, 32768}, {5, WINDRAW_MAX_COORD}},     // v = -32768: far below
    {{0, 32767}, {5, WINDRAW_MIN_COORD}},     // far above
    {{65535, 65535}, {3, 487}},               // the row below 0 stays exact
};

TEST_F(RenderTest, PointsOutsideTheLcdMapToTheSideTheHostMeans) {
  for (const OutsideCase& c : kOutside) {
    POINT w = {};
    translatePoint(&c.lcd, &w);
    EXPECT_EQ(w, c.win) << "(" << c.lcd.h << ", " << c.lcd.v << ") gave (" << w.x << ", " << w.y
                        << ")";
  }
}

struct ScaleCase {
  long double h, v;
};

const long double kInf = std::numeric_limits<long double>::infinity();
const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
const ScaleCase kScales[] = {
    {1e30L, 1e30L}, {-1e30L, -1e30L}, {kInf, -kInf}, {kNaN, kNaN}, {0.0L, 0.0L}, {-0.03L, -0.04L},
};

TEST_F(RenderTest, AbsurdFactorsStillGiveCoordinatesInRange) {
  const CGI_Point points[] = {{0, 0}, {320, 240}, {65535, 65535}, {32768, 32767}, {160, 120}};
  for (const ScaleCase& s : kScales) {
    HScaleing = s.h;
    VScaleing = s.v;
    for (const CGI_Point& p : points) {
      POINT w = {};
      translatePoint(&p, &w);
      EXPECT_GE(w.x, WINDRAW_MIN_COORD);
      EXPECT_LE(w.x, WINDRAW_MAX_COORD);
      EXPECT_GE(w.y, WINDRAW_MIN_COORD);
      EXPECT_LE(w.y, WINDRAW_MAX_COORD);
    }
    HDC hdc = GetDC(hwnd_);
    LOGFONT lf;
    describe_font(text_font_row(2), VScaleing, hdc, &lf);
    ReleaseDC(hwnd_, hdc);
    EXPECT_LE(std::abs(lf.lfHeight), WINDRAW_MAX_FONT_HEIGHT);
  }
}

TEST_F(RenderTest, FontHeightIsCappedAtHugeScales) {
  HDC hdc = GetDC(hwnd_);
  LOGFONT lf;
  describe_font(text_font_row(2), 1000.0L, hdc, &lf);
  EXPECT_EQ(lf.lfHeight, -WINDRAW_MAX_FONT_HEIGHT);
  describe_font(text_font_row(2), 20.0L, hdc, &lf);   // 480 points: 320 pixels, not capped
  EXPECT_EQ(lf.lfHeight, -320);
  ReleaseDC(hwnd_, hdc);
}

TEST_F(RenderTest, CrossedClipBoxAfterTheClampClipsEverything) {
  const CGI_Point boxes[][2] = {
      {{400, 100}, {500, 200}},   // left edge beyond h 320
      {{10, 240}, {100, 250}},    // bottom edge on the top row's far side
      {{330, 250}, {400, 300}},
  };
  for (const auto& box : boxes) {
    Paint([&] {
      init_window();
      set_window(box[0], box[1]);
      fill_rect(CGI_Point{0, 0}, CGI_Point{320, 240});
      invert_rect(CGI_Point{0, 0}, CGI_Point{320, 240});
      pen_point = CGI_Point{100, 100};
      draw_string(reinterpret_cast<const unsigned char*>("HH"), 0);
    });
    EXPECT_EQ(lcdClipRect, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(CountOf(Shot(), kGrey), long{Shot().width()} * Shot().height());
  }
}

TEST_F(RenderTest, AreasWithHostNegativeCornersDrawNothingCrossed) {
  // (-5, 10) to (20, 30): the unsigned bounding box has its right edge at
  // h 65531, which the host means as left of the LCD.
  Paint([] {
    fill_rect(CGI_Point{20, 10}, CGI_Point{65531, 30});
    invert_rect(CGI_Point{20, 10}, CGI_Point{65531, 30});
  });
  EXPECT_EQ(CountOf(Shot(), kGrey), long{Shot().width()} * Shot().height());
}

TEST_F(RenderTest, HugePenAndHugeTextStayBounded) {
  const int live = tlrx_test::LiveGdiObjects();
  HScaleing = 1000.0L;
  VScaleing = 1000.0L;
  linebun[0].width = 32767;
  textbun[0].font_font = 2;
  std::string text(128, 'W');
  Paint([&] {
    init_window();
    lcdClipRect = RECT{0, 0, 650, 490};
    draw_line(CGI_Point{0, 240}, CGI_Point{1, 240});   // a 4096-pixel pen
    pen_point = CGI_Point{0, 239};
    draw_string(reinterpret_cast<const unsigned char*>(text.c_str()), 0);
    pen_point = CGI_Point{65535, 65535};
    draw_string(reinterpret_cast<const unsigned char*>(text.c_str()), 0);
  });
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live);
  EXPECT_NE(CountOf(Shot(), kBlack), 0);
}

struct TinyCase {
  int width, height;
};

// Below 10 pixels the factors are zero or negative and are used as they are.
const TinyCase kTiny[] = {{0, 0}, {3, 3}, {9, 9}, {10, 10}, {11, 7}, {1, 600}};

TEST_F(RenderTest, WindowsTooSmallForTheLcdDrawWithoutHarm) {
  for (const TinyCase& c : kTiny) {
    Resize(c.width, c.height, c.width % 2 == 1);
    RECT client;
    GetClientRect(hwnd_, &client);
    EXPECT_EQ(HScaleing, (lcdBoarderRect.right - 10) / 320.0L) << client.right;
    const int live = tlrx_test::LiveGdiObjects();
    Paint([] {
      init_window();
      clear_screen(0);
      draw_line(CGI_Point{0, 0}, CGI_Point{320, 240});
      fill_rect(CGI_Point{0, 0}, CGI_Point{319, 239});
      invert_rect(CGI_Point{10, 10}, CGI_Point{20, 20});
      set_window(CGI_Point{10, 10}, CGI_Point{300, 200});
      pen_point = CGI_Point{160, 120};
      draw_string(reinterpret_cast<const unsigned char*>("Tellurix"), 0);
      save_window();
      restore_window();
    });
    EXPECT_EQ(tlrx_test::LiveGdiObjects(), live) << c.width << " x " << c.height;
  }
}

// Random calls with random points, bundles and factors: the sanitizer build
// turns any out-of-range conversion or overflow into a failure.
TEST_F(RenderTest, RandomCallsNeverMisbehave) {
  std::mt19937 rng(20261222);
  auto word = [&] {
    switch (rng() % 4) {
      case 0: return static_cast<std::uint16_t>(rng() % 321);
      case 1: return static_cast<std::uint16_t>(65535 - rng() % 4);
      default: return static_cast<std::uint16_t>(rng());
    }
  };
  auto point = [&] { return CGI_Point{word(), word()}; };
  const long double factors[] = {2.0L, 1.6625L, 0.0L, -0.03L, 6.0L, 100.0L, 1e9L};
  const int live = tlrx_test::LiveGdiObjects();
  for (int round = 0; round < 20; ++round) {
    HScaleing = factors[rng() % 7];
    VScaleing = factors[rng() % 7];
    for (auto& b : linebun)
      b = Gline_bundle{0, static_cast<std::int16_t>(rng()), static_cast<std::int16_t>(rng() % 3)};
    for (auto& b : textbun) {
      b.font_font = static_cast<std::int16_t>(rng() % 8);
      b.align_vert = static_cast<std::int16_t>(rng() % 5);
      b.align_hor = static_cast<std::int16_t>(rng() % 4);
      b.text_path = static_cast<std::int16_t>(rng() % 4);
    }
    Paint([&] {
      for (int i = 0; i < 100; ++i) {
        line_index = static_cast<std::int16_t>(rng() % 20);
        text_index = static_cast<std::int16_t>(rng() % 20);
        switch (rng() % 8) {
          case 0: draw_line(point(), point()); break;
          case 1: fill_rect(point(), point()); break;
          case 2: invert_rect(point(), point()); break;
          case 3: set_window(point(), point()); break;
          case 4:
            save_window();
            init_window();
            break;
          case 5: restore_window(); break;
          case 6: clear_screen(static_cast<std::int16_t>(rng() % 3)); break;
          default:
            pen_point = rng() % 4 == 0 ? CGI_Point{65535, 65535} : point();
            draw_string(reinterpret_cast<const unsigned char*>("Hg 123"), 0);
        }
      }
    });
  }
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live);
}

}   // namespace
