// Where the LCD lands in the window: rectangles, factors, panel strips,
// point mapping and the panel-legend fonts, for real client sizes.
#include <gtest/gtest.h>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/windraw/render_fixture.h"
#include "tty/tty.h"
#include "windraw/fonts.h"
#include "windraw/screen.h"

namespace {

using windraw_test::RenderTest;
using windraw_test::Str;

// Resizes the window and checks the layout that follows from the client size: the LCD's border and
// inner rectangle, the two scale factors, the panel strips, the mapping of LCD points and the
// legend fonts. Resize() has to come first, because it updates the shared globals that
// translatePoint() and the font checks then read. Showing the panel takes its strips off the right
// and bottom, which shrinks the LCD and with it the factors. The last tests cover font handles
// across repeated resizes and the start-up hook.
struct GeometryCase {
  int width, height;
  bool panel;
  RECT border;
  RECT lcd;
  long double h_num, v_num;   // factors as (lcd width) / 320 and (lcd height) / 240
  std::int16_t strip_width, strip_depth;
};

// The strips are width / 6 and height / 4 in whole numbers: 650 / 6 = 108 and 490 / 4 = 122. With
// the panel shown the border ends at 650 - 108 = 542 and 490 - 122 = 368; the LCD lies 5 pixels
// inside it, so it is 537 - 5 = 532 wide and 363 - 5 = 358 high.
const GeometryCase kGeometry[] = {
    {650, 490, false, {0, 0, 650, 490}, {5, 5, 645, 485}, 640, 480, 108, 122},
    {650, 490, true, {0, 0, 542, 368}, {5, 5, 537, 363}, 532, 358, 108, 122},
    {640, 480, false, {0, 0, 640, 480}, {5, 5, 635, 475}, 630, 470, 106, 120},
    {640, 480, true, {0, 0, 534, 360}, {5, 5, 529, 355}, 524, 350, 106, 120},
};

class Geometry : public RenderTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, RectanglesFactorsAndStrips) {
  const GeometryCase& c = GetParam();
  Resize(c.width, c.height, c.panel);
  EXPECT_EQ(lcdBoarderRect, c.border) << Str(lcdBoarderRect);
  EXPECT_EQ(lcdRect, c.lcd) << Str(lcdRect);
  EXPECT_EQ(HScaleing, c.h_num / 320.0L);
  EXPECT_EQ(VScaleing, c.v_num / 240.0L);
  EXPECT_EQ(buttonsAreaWidth, c.strip_width);
  EXPECT_EQ(buttonsAreaDepth, c.strip_depth);
  EXPECT_EQ(FontScaleing, std::min(HScaleing, VScaleing));
}

// The top-left corner can be compared exactly because both distances are 0 there (h = 0 and 240 -
// 240 = 0), leaving just the margin of 5 whatever the factor.
TEST_P(Geometry, LcdCornersLandOnLcdRect) {
  const GeometryCase& c = GetParam();
  Resize(c.width, c.height, c.panel);
  POINT top_left, bottom_right;
  const CGI_Point tl = {0, 240}, br = {320, 0};
  translatePoint(&tl, &top_left);
  translatePoint(&br, &bottom_right);
  EXPECT_EQ(top_left, (POINT{lcdRect.left, lcdRect.top}));
  // Up to the truncation of the factor's last digits.
  EXPECT_NEAR(bottom_right.x, lcdRect.right, 1);
  EXPECT_NEAR(bottom_right.y, lcdRect.bottom, 1);
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, Geometry, ::testing::ValuesIn(kGeometry));

struct MapCase {
  bool panel;
  CGI_Point lcd;
  POINT win;
};

// At 650 x 490: factors 2.0 with the panel hidden, 1.6625 and 1.491666...
// with it shown.
const MapCase kMapping[] = {
    {false, {0, 240}, {5, 5}},    {false, {320, 0}, {645, 485}}, {false, {160, 120}, {325, 245}},
    {false, {10, 10}, {25, 465}}, {false, {0, 65535}, {5, 487}},   // the row one below the LCD
    {true, {1, 0}, {6, 363}},       // trunc(6.6625), trunc(240 * 1.491666... + 5)
    {true, {0, 65535}, {5, 364}},   // trunc(241 * 1.491666... + 5) = trunc(364.49)
};

TEST_F(RenderTest, TranslatePointMapsLcdPoints) {
  for (const MapCase& c : kMapping) {
    Resize(650, 490, c.panel);
    // No expected point is (-1, -1), so a call that writes nothing fails.
    POINT w = {-1, -1};
    translatePoint(&c.lcd, &w);
    EXPECT_EQ(w, c.win) << "LCD (" << c.lcd.h << ", " << c.lcd.v << ") panel " << c.panel
                        << " gave (" << w.x << ", " << w.y << ")";
  }
}

// The order matters: the strips are laid out with the panel shown, then must survive the resize
// that hides it, although the LCD no longer gives up that space.
TEST_F(RenderTest, PanelStripsAreKeptWhileThePanelIsHidden) {
  Resize(650, 490, true);
  Resize(650, 490, false);
  EXPECT_EQ(buttonsAreaWidth, 650 / 6);
  EXPECT_EQ(buttonsAreaDepth, 490 / 4);
}

struct PanelFontCase {
  bool panel;
  std::int16_t big_height, small_height;
};

// 650 x 490 at 96 pixels per inch: factor 2.0 gives sizes 24 and 16; with the
// panel shown the smaller factor 1.491666... gives 17 and 11.
const PanelFontCase kPanelFonts[] = {
    {false, -16, -10},
    {true, -11, -7},
};

TEST_F(RenderTest, PanelFontsFollowTheSmallerFactor) {
  for (const PanelFontCase& c : kPanelFonts) {
    Resize(650, 490, c.panel);
    EXPECT_NE(myBigButtonsHfont, 0);
    EXPECT_NE(mySmallButtonsHfont, 0);
    HDC hdc = GetDC(hwnd_);
    // The expected heights hold only at this resolution, so any other stops the test.
    ASSERT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 96);
    LOGFONT big, small;
    describe_font(bigButtonsFontRow, FontScaleing, hdc, &big);
    describe_font(smallButtonsFontRow, FontScaleing, hdc, &small);
    ReleaseDC(hwnd_, hdc);
    EXPECT_EQ(big.lfHeight, c.big_height);
    EXPECT_STREQ(big.lfFaceName, "Times New Roman");
    EXPECT_EQ(big.lfPitchAndFamily, 0x10);
    EXPECT_EQ(small.lfHeight, c.small_height);
    EXPECT_STREQ(small.lfFaceName, "Courier New");
    EXPECT_EQ(small.lfPitchAndFamily, 0x30);
  }
}

TEST_F(RenderTest, RescalingReplacesThePanelFontsWithoutLeaking) {
  Resize(650, 490);
  // Counted after a first resize, when both panel fonts already exist; each later resize must
  // therefore free as many objects as it creates.
  const int live = tlrx_test::LiveGdiObjects();
  for (int i = 0; i < 5; ++i) Resize(640 + i, 480, i % 2 == 0);
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live);
  EXPECT_NE(myBigButtonsHfont, 0);
  EXPECT_NE(mySmallButtonsHfont, 0);
}

TEST_F(RenderTest, StartupHookSetsNormalVideoAndScales) {
  // Both values are spoiled first, so the checks below show that the hook resets them and not that
  // they happened to be right.
  display_mode = 1;
  linebun[4].width = 9;
  initWinTextLinesSound();
  EXPECT_EQ(display_mode, 0);
  EXPECT_EQ(linebun[4].width, 1);   // the bundles got their defaults
  EXPECT_EQ(HScaleing, 2.0L);
  EXPECT_EQ(lcdRect, (RECT{5, 5, 645, 485}));
}

}   // namespace
