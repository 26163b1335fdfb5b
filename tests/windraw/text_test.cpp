// Text: fonts by bundle and scale, placement by the bundle's alignment
// against the measured extent, continuation at the current position, and
// clipping to lcdClipRect.
#include <gtest/gtest.h>

#include <cstring>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/windraw/render_fixture.h"
#include "tty/tty.h"
#include "windraw/fonts.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"
#include "windraw/text.h"

namespace {

using namespace windraw_test;

// Checks where draw_string puts its text cells, in which font, and what it leaves as the current
// position. Expected places are not fixed numbers: Measure builds the same font from the current
// bundle and the vertical factor, and the tests shift the mapped pen_point by that extent. Cells
// are painted opaque in the window colour, so their rectangle is whatever is no longer grey. SetUp
// empties lcdClipRect, which hides all text, so paints that expect text call init_window first or
// follow one that did.
const unsigned char kText[] = "HH";

struct Extent {
  int width = 0, height = 0;
};

// The extent of text in the font draw_string makes for the current bundle,
// measured in the paint context.
Extent Measure(const unsigned char* text) {
  // Follows textbun[text_index] and VScaleing, so the bundle must be set up beforehand, and the
  // call must come from inside a paint, where myDC is valid.
  LOGFONT lf;
  describe_font(text_font_row(textbun[text_index].font_font), VScaleing, myDC, &lf);
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ kept = SelectObject(myDC, font);
  const char* s = reinterpret_cast<const char*>(text);
  const DWORD e = GetTextExtent(myDC, s, static_cast<int>(std::strlen(s)));
  // The font has to leave the context before it is deleted: GDI does not delete an object that is
  // still selected.
  SelectObject(myDC, kept);
  DeleteObject(font);
  // GetTextExtent packs the width in the low word and the height in the high word.
  return Extent{LOWORD(e), HIWORD(e)};
}

POINT Map(CGI_Point p) {
  POINT w;
  translatePoint(&p, &w);
  return w;
}

// Works only inside a paint, while myDC is set; the halves are cast to signed 16 bits because a
// position can be negative.
POINT CurrentPosition() {
  const DWORD pos = GetCurrentPosition(myDC);
  return POINT{static_cast<std::int16_t>(LOWORD(pos)), static_cast<std::int16_t>(HIWORD(pos))};
}

// Heights scale with the vertical factor and drop the fraction: font_font 0 gives 16 at 2.0, hence
// 8 x 358 / 240 = 11.93 and a height of -11 with the panel shown. Values outside 1 to 5, here 0, 6
// and -1, share one default row.
struct HeightCase {
  std::int16_t font_font;
  bool panel;   // 650 x 490: factor 2.0 hidden, 358 / 240 shown
  std::int16_t height;
  const char* face;
  BYTE pitch_and_family;
};

const HeightCase kHeights[] = {
    {1, false, -24, "Times New Roman", 0x10}, {2, false, -32, "Times New Roman", 0x10},
    {3, false, -13, "Courier New", 0x30},     {4, false, -16, "Courier New", 0x30},
    {5, false, -24, "Courier New", 0x30},     {0, false, -16, "Times New Roman", 0x10},
    {6, false, -16, "Times New Roman", 0x10}, {-1, false, -16, "Times New Roman", 0x10},
    {0, true, -11, "Times New Roman", 0x10},
};

TEST_F(RenderTest, TextFontHeightsFollowTheVerticalFactor) {
  for (const HeightCase& c : kHeights) {
    Resize(650, 490, c.panel);
    HDC hdc = GetDC(hwnd_);
    // The heights in the table hold for 96 dots per inch only.
    ASSERT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 96);
    LOGFONT lf;
    describe_font(text_font_row(c.font_font), VScaleing, hdc, &lf);
    ReleaseDC(hwnd_, hdc);
    EXPECT_EQ(lf.lfHeight, c.height) << "font_font " << c.font_font;
    EXPECT_STREQ(lf.lfFaceName, c.face);
    EXPECT_EQ(lf.lfPitchAndFamily, c.pitch_and_family);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
  }
}

enum Shift { kNone, kHalfBack, kWholeBack, kHalfDown };

// The reference point is the bottom left of the cells, and positive dy moves down the window.
// Horizontal alignment counts for text_path 0 and 1; in the rows with paths 2 and 3 it shifts
// nothing.
struct AlignCase {
  std::int16_t align_vert, align_hor, text_path;
  Shift dy;   // of the reference point, in cell heights
  Shift dx;   // in advance widths
};

const AlignCase kAlignments[] = {
    {3, 0, 0, kNone, kNone},   // start-up bundle: bottom-left at the point
    {0, 0, 0, kWholeBack, kNone},      {1, 0, 0, kWholeBack, kNone},
    {2, 0, 0, kHalfDown, kNone},       {7, 0, 0, kNone, kNone},
    {3, 2, 0, kNone, kWholeBack},      {3, 2, 1, kNone, kWholeBack},
    {3, 1, 0, kNone, kHalfBack},       {3, 1, 1, kNone, kHalfBack},
    {3, 2, 2, kNone, kNone},           {3, 2, 3, kNone, kNone},
    {3, 1, 2, kNone, kNone},           {2, 1, 0, kHalfDown, kHalfBack},
    {0, 2, 1, kWholeBack, kWholeBack},
};

// Halves round towards zero on both sides, so an odd extent of 15 gives -7 or 7.
int Apply(Shift s, int extent) {
  switch (s) {
    case kHalfBack: return -(extent / 2);
    case kWholeBack: return -extent;
    case kHalfDown: return extent / 2;
    case kNone: break;
  }
  return 0;
}

TEST_F(RenderTest, TextCellsAreAlignedByTheMeasuredExtent) {
  for (const AlignCase& c : kAlignments) {
    // Fonts of different sizes show that the shift follows the measured extent and is no constant.
    for (const std::int16_t font : {0, 2, 3}) {
      text_index = 4;
      textbun[4].font_font = font;
      textbun[4].align_vert = c.align_vert;
      textbun[4].align_hor = c.align_hor;
      textbun[4].text_path = c.text_path;
      pen_point = CGI_Point{160, 120};
      Extent e;
      Paint([&] {
        init_window();
        e = Measure(kText);
        draw_string(kText, 0);
      });
      ASSERT_GT(e.width, 0);
      ASSERT_GT(e.height, 0);
      // (160, 120) maps to (325, 245). With cells of 20 x 16, half back and half down give x = 315
      // and y = 253, so the cells are {315, 237, 335, 253}, centred on the point.
      const POINT p = Map(pen_point);
      const int x = p.x + Apply(c.dx, e.width);
      const int y = p.y + Apply(c.dy, e.height);
      const RECT cells = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y - e.height),
                          static_cast<std::int16_t>(x + e.width), static_cast<std::int16_t>(y)};
      EXPECT_EQ(BoundsOf(Shot(), kGrey, false), cells)
          << "vert " << c.align_vert << " hor " << c.align_hor << " path " << c.text_path
          << " font " << font << ": " << Str(BoundsOf(Shot(), kGrey, false));
    }
  }
}

// A pen_point of (65535, 65535) means "go on at the current position", so two strings drawn in
// turn must match one string of double length.
TEST_F(RenderTest, ContinuedTextFollowsTheLastText) {
  const unsigned char twice[] = "HHHH";
  Paint([&] {
    init_window();
    pen_point = CGI_Point{50, 100};
    draw_string(kText, 0);
    pen_point = CGI_Point{65535, 65535};
    draw_string(kText, 0);
  });
  const Image continued = Shot();
  Paint([&] {
    init_window();
    pen_point = CGI_Point{50, 100};
    draw_string(twice, 0);
  });
  EXPECT_EQ(continued, Shot());
  // Two blank pictures would also be equal; this rules them out.
  EXPECT_NE(CountOf(continued, kBlack), 0);
}

// The position is the host's, not the paint's: text continued in the next
// read goes on where the last one stopped.
TEST_F(RenderTest, ContinuedTextInTheNextPaintFollowsTheLastText) {
  const unsigned char twice[] = "HHHH";
  Paint([&] {
    init_window();
    pen_point = CGI_Point{50, 100};
    draw_string(kText, 0);
  });
  Paint(
      [&] {
        // No init_window here: lcdClipRect is a global and still holds what the first paint set.
        // The missing prefill keeps the first text in the picture.
        pen_point = CGI_Point{65535, 65535};
        draw_string(kText, 0);
      },
      false);
  const Image continued = Shot();
  Paint([&] {
    init_window();
    pen_point = CGI_Point{50, 100};
    draw_string(twice, 0);
  });
  EXPECT_EQ(continued, Shot());
}

TEST_F(RenderTest, ContinuedTextStartsAtTheEndOfTheLastLine) {
  const CGI_Point from = {10, 20}, to = {100, 50};
  // Alignment 0 would lift the text by a whole cell height, so applying it by mistake would show
  // against the second picture, drawn with the unshifted alignment 3.
  textbun[0].align_vert = 0;   // the alignment does not apply to a continuation
  Paint([&] {
    init_window();
    draw_line(from, to);
    pen_point = CGI_Point{65535, 65535};
    draw_string(kText, 0);
  });
  const Image continued = Shot();
  textbun[0].align_vert = 3;
  Paint([&] {
    init_window();
    draw_line(from, to);
    pen_point = to;
    draw_string(kText, 0);
  });
  EXPECT_EQ(continued, Shot());
}

// With no earlier position the text starts at (0, 0). Its cells sit above that point, outside the
// client, yet the position still advances by the text's width. This relies on SetUp calling
// forget_host_drawing.
TEST_F(RenderTest, ContinuedTextBeforeAnyDrawingShowsNothing) {
  POINT after = {};
  Extent e;
  Paint([&] {
    init_window();
    e = Measure(kText);
    pen_point = CGI_Point{65535, 65535};
    draw_string(kText, 0);
    after = CurrentPosition();
  });
  EXPECT_EQ(CountOf(Shot(), kGrey), long{Shot().width()} * Shot().height());
  EXPECT_EQ(after, (POINT{static_cast<std::int16_t>(e.width), 0}));
}

TEST_F(RenderTest, EmptyStringDrawsNothingButMovesThePosition) {
  POINT after = {};
  Paint([&] {
    init_window();
    pen_point = CGI_Point{100, 100};
    draw_string(reinterpret_cast<const unsigned char*>(""), 0);
    after = CurrentPosition();
  });
  // An empty string has no width, so the position is the mapped pen_point itself: (205, 285).
  EXPECT_EQ(after, Map(CGI_Point{100, 100}));
  EXPECT_EQ(CountOf(Shot(), kGrey), long{Shot().width()} * Shot().height());
}

TEST_F(RenderTest, TextClipsToLcdClipRect) {
  pen_point = CGI_Point{20, 100};
  textbun[0].font_font = 2;
  Paint([] {
    init_window();
    // Set after init_window, which would replace it. The text starts at (45, 285), left of this
    // rectangle and below its bottom, so clipping has to cut it.
    lcdClipRect = RECT{60, 200, 80, 280};   // narrower and lower than the text
    draw_string(reinterpret_cast<const unsigned char*>("HHHHHHHH"), 0);
  });
  const RECT drawn = BoundsOf(Shot(), kGrey, false);
  EXPECT_GE(drawn.left, 60);
  EXPECT_GE(drawn.top, 200);
  EXPECT_LE(drawn.right, 80);
  EXPECT_LE(drawn.bottom, 280);
  EXPECT_NE(drawn.right, 0);
}

// An empty rectangle hides all text; it does not mean that clipping is off.
TEST_F(RenderTest, TextWhileLcdClipRectIsEmptyShowsNothing) {
  pen_point = CGI_Point{100, 100};
  Paint([] {
    lcdClipRect = RECT{0, 0, 0, 0};   // as before the first clear
    draw_string(kText, 0);
  });
  EXPECT_EQ(CountOf(Shot(), kGrey), long{Shot().width()} * Shot().height());
}

// Unlike lines and fills, whose colours swap with display_mode, text must give the same picture in
// both modes.
TEST_F(RenderTest, ReverseVideoLeavesTextAlone) {
  pen_point = CGI_Point{100, 100};
  Paint([] {
    init_window();
    draw_string(kText, 0);
  });
  const Image normal = Shot();
  display_mode = 1;
  Paint([] {
    init_window();
    draw_string(kText, 0);
  });
  EXPECT_EQ(normal, Shot());
  EXPECT_NE(CountOf(normal, kWhite), 0);   // the cells in the window colour
}

// In a mapping mode other than MM_TEXT, draw_string writes the message with its top left at (100,
// 100), wherever pen_point lies, and must still release what it made.
TEST_F(RenderTest, OtherMappingModeGetsTheMessageInstead) {
  const char message[] = "Mapping mode must be MM_TEXT";
  pen_point = CGI_Point{160, 120};
  const int live = tlrx_test::LiveGdiObjects();
  DWORD extent = 0;
  Paint([&] {
    init_window();
    // Measured before the mode changes, so that the extent is in pixels; 28 is the length of the
    // message.
    extent = GetTextExtent(myDC, message, 28);   // in the context's own font
    SetMapMode(myDC, MM_TEXT + 1);
    draw_string(kText, 0);
  });
  const RECT drawn = BoundsOf(Shot(), kGrey, false);
  EXPECT_EQ(drawn, (RECT{100, 100, static_cast<std::int16_t>(100 + LOWORD(extent)),
                         static_cast<std::int16_t>(100 + HIWORD(extent))}))
      << Str(drawn);
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live);
}

TEST_F(RenderTest, TextReleasesItsFont) {
  const int live = tlrx_test::LiveGdiObjects();
  Paint([] {
    init_window();
    // Covers the five font rows and the default on either side of them, at x from 10 to 250, so
    // each string starts within the LCD width.
    for (std::int16_t f = 0; f <= 6; ++f) {
      textbun[0].font_font = f;
      pen_point = CGI_Point{static_cast<std::uint16_t>(10 + 40 * f), 100};
      draw_string(kText, 0);
    }
  });
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live);
}

}   // namespace
