// Text: fonts by height and face through fontconfig, bottom-left alignment
// with the current position, opaque cells, clipping, DrawText's layouts,
// and glyphs without grey pixels.
#include <QFontInfo>
#include <QImage>

#include <algorithm>

#include "platform/window/window_shared.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

// Pixel values here are 0xRRGGBB; the tests mask off the alpha byte that QImage::pixel puts above
// them before comparing.
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;
// A COLORREF keeps red in its low byte, so this blue is 0xFF0000 as a COLORREF but 0x0000FF as a
// pixel; hence two constants for one colour.
constexpr COLORREF kCellColour = RGB(0, 0, 255);
constexpr unsigned kCellPixel = 0x0000FF;

class TextTest : public PlatformTest {};

// A negative height asks for a character height, a positive one for a cell height, and 0 for the
// default. The caller owns the font and deletes it once it is no longer selected.
HFONT MakeFont(int height, BYTE pitchAndFamily, const char* face) {
  return CreateFont(height, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, pitchAndFamily, face);
}

// Bounding box of the pixels that are not white.
QRect InkBox(const QImage& image) {
  // Starts empty, and uniting with an empty rectangle gives the other one, so an all-white image
  // returns an empty box.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != kWhite) box |= QRect(x, y, 1, 1);
  return box;
}

int CountIf(const QImage& image, unsigned colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == colour) ++n;
  return n;
}

TEST_F(TextTest, FacesResolveThroughFontconfig) {
  struct Row {
    const char* face;
    BYTE family;
    const char* resolved;
  } rows[] = {
      {"Times New Roman", FF_ROMAN, "Liberation Serif"},
      {"Courier New", FF_MODERN, "Liberation Mono"},
      // No face of its own: the installed face of the family, never whatever
      // else the machine happens to have.
      {"", FF_SWISS, "Liberation Sans"},
      {"", FF_ROMAN, "Liberation Serif"},
      {"", FF_MODERN, "Liberation Mono"},
  };
  for (const Row& r : rows) {
    HFONT f = MakeFont(-16, r.family, r.face);
    // QFontInfo reports the font that was really matched, while QFont::family() would only repeat
    // the requested name.
    EXPECT_EQ(QFontInfo(platform_font(f)).family(), QString::fromLatin1(r.resolved)) << r.face;
    DeleteObject(f);
  }
}

TEST_F(TextTest, HeightsChooseCharacterOrCellHeight) {
  HWND h = MakeWindow(100, 60);
  HDC hdc = GetDC(h);
  // The cell height must lie in minCell to maxCell, both included; a pixelSize of 0 skips the
  // exact check.
  struct Row {
    int height;
    int minCell;
    int maxCell;
    int pixelSize;
  } rows[] = {
      {-16, 17, 24, 16},   // character height 16: the cell is taller
      {20, 18, 20, 0},     // cell height 20
      {0, 14, 16, 0},      // the default size
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.height);
    HFONT f = MakeFont(r.height, FF_ROMAN, "Times New Roman");
    HGDIOBJ old = SelectObject(hdc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(hdc, &tm));
    EXPECT_GE(tm.tmHeight, r.minCell);
    EXPECT_LE(tm.tmHeight, r.maxCell);
    EXPECT_EQ(tm.tmHeight, HIWORD(GetTextExtent(hdc, "Hg", 2)));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    if (r.pixelSize) {
      EXPECT_EQ(platform_font(f).pixelSize(), r.pixelSize);
    }
    // The font must be out of the context before it is deleted.
    SelectObject(hdc, old);
    DeleteObject(f);
  }
  ReleaseDC(h, hdc);
}

// The opaque cells are painted in a colour other than white, so InkBox measures whole cells rather
// than glyph shapes.
TEST_F(TextTest, BottomLeftAlignmentPutsTheCellsAboveThePointAndAdvancesThePosition) {
  HWND h = MakeWindow(200, 80);
  DWORD extent = 0;
  DWORD cp = 0;
  Paint(h, [&](HDC hdc) {
    HFONT f = MakeFont(-16, FF_ROMAN, "Times New Roman");
    HGDIOBJ old = SelectObject(hdc, f);
    SetBkColor(hdc, kCellColour);
    SetTextAlign(hdc, TA_BOTTOM | TA_LEFT | TA_UPDATECP);
    MoveTo(hdc, 20, 60);
    extent = GetTextExtent(hdc, "Hello", 5);
    // With TA_UPDATECP the 0, 0 passed here is ignored: the text starts at the current position,
    // 20, 60.
    TextOut(hdc, 0, 0, "Hello", 5);
    cp = GetCurrentPosition(hdc);
    SelectObject(hdc, old);
    DeleteObject(f);
  });
  const int width = LOWORD(extent);
  const int height = HIWORD(extent);
  ASSERT_GT(width, 0);
  // Only x advances: a width of 35 would leave the position at 55, 60.
  EXPECT_EQ(cp, MAKELONG(static_cast<WORD>(20 + width), 60));
  EXPECT_EQ(InkBox(Surface(h)), QRect(20, 60 - height, width, height));
  EXPECT_EQ(PixelAt(h, 20, 60 - height), kCellPixel);
  // The reference point lies just below the cells, so their last row is 59, not 60.
  EXPECT_EQ(PixelAt(h, 20 + width - 1, 59), kCellPixel);
}

TEST_F(TextTest, GlyphsHaveNoGreyPixels) {
  HWND h = MakeWindow(300, 80);
  Paint(h, [](HDC hdc) {
    HFONT f = MakeFont(-24, FF_ROMAN, "Times New Roman");
    HGDIOBJ old = SelectObject(hdc, f);
    TextOut(hdc, 5, 5, "Quick brown fox, 0123", 21);
    SelectObject(hdc, old);
    DeleteObject(f);
  });
  const QImage s = Surface(h);
  int black = 0;
  int other = 0;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const unsigned p = s.pixel(x, y) & 0xFFFFFF;
      if (p == kBlack) ++black;
      else if (p != kWhite) ++other;
    }
  // Keeps a blank surface, which has no grey pixels either, from passing.
  EXPECT_GT(black, 100);
  EXPECT_EQ(other, 0);
}

TEST_F(TextTest, ExtTextOutClipsToItsRectangle) {
  HWND h = MakeWindow(200, 60);
  Paint(h, [](HDC hdc) {
    SetBkColor(hdc, kCellColour);
    RECT clip{10, 10, 30, 20};
    ExtTextOut(hdc, 5, 5, ETO_CLIPPED, &clip, "WWWWWWWW", 8, nullptr);
  });
  // Right and bottom are exclusive, so 10..30 by 10..20 is 20 x 10 pixels. The text starts above
  // and left of the rectangle, and its opaque cells must fill it completely.
  EXPECT_EQ(InkBox(Surface(h)), QRect(10, 10, 20, 10));
}

TEST_F(TextTest, TransparentModeLeavesTheCells) {
  HWND h = MakeWindow(200, 60);
  Paint(h, [](HDC hdc) {
    SetBkColor(hdc, kCellColour);
    SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, 5, 5, "Hello", 5);
  });
  // The glyphs must still be there; otherwise the absence of cell pixels would prove nothing.
  EXPECT_EQ(InkBox(Surface(h)).isEmpty(), false);
  EXPECT_EQ(CountIf(Surface(h), kCellPixel), 0);
}

TEST_F(TextTest, DrawTextCentresASingleLine) {
  HWND h = MakeWindow(200, 100);
  DWORD extent = 0;
  int returned = 0;
  Paint(h, [&](HDC hdc) {
    SetBkColor(hdc, kCellColour);
    extent = GetTextExtent(hdc, "Play", 4);
    RECT r{20, 10, 120, 70};
    returned = DrawText(hdc, "Play", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  });
  const int w = LOWORD(extent);
  const int ht = HIWORD(extent);
  EXPECT_EQ(returned, ht);
  // The box is 100 x 60 at 20, 10. Text of 30 x 16 would land at 20 + 35 = 55 and 10 + 22 = 32.
  EXPECT_EQ(InkBox(Surface(h)), QRect(20 + (100 - w) / 2, 10 + (60 - ht) / 2, w, ht));
}

TEST_F(TextTest, DrawTextBreaksAtCrAndBetweenWords) {
  HWND h = MakeWindow(200, 100);
  // CR LF counts as one break, and DT_SINGLELINE makes a CR no break at all. A width of 1 puts
  // each word on its own line without splitting it.
  struct Row {
    const char* text;
    UINT format;
    int width;
    int lines;
  } rows[] = {
      {"Auto\rPlay", DT_CENTER, 100, 2},       {"Auto\r\nPlay", DT_CENTER, 100, 2},
      {"one two three", DT_WORDBREAK, 100, 1}, {"one two three", DT_WORDBREAK | DT_CENTER, 1, 3},
      {"Auto\rPlay", DT_SINGLELINE, 100, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    int returned = 0;
    int lineHeight = 0;
    Paint(
        h,
        [&](HDC hdc) {
          // Measured in the same context as the drawing, so both use the same font.
          lineHeight = HIWORD(GetTextExtent(hdc, "X", 1));
          RECT box{0, 0, static_cast<std::int16_t>(r.width), 90};
          returned = DrawText(hdc, r.text, -1, &box, r.format | DT_NOCLIP);
        },
        true);
    EXPECT_EQ(returned, r.lines * lineHeight);
  }
}

TEST_F(TextTest, DrawTextCalcRectMeasuresWithoutDrawing) {
  HWND h = MakeWindow(200, 100);
  Paint(h, [](HDC hdc) {
    // Starts with no width or height, so any size it has afterwards was set by DT_CALCRECT: the
    // widest line across, all the lines down.
    RECT r{10, 10, 10, 10};
    const int height = DrawText(hdc, "Glide\rBack", -1, &r, DT_CALCRECT);
    EXPECT_EQ(r.bottom - r.top, height);
    EXPECT_EQ(r.right - r.left, std::max(LOWORD(GetTextExtent(hdc, "Glide", 5)),
                                         LOWORD(GetTextExtent(hdc, "Back", 4))));
  });
  EXPECT_TRUE(InkBox(Surface(h)).isEmpty());
}

}   // namespace
}   // namespace tlrx_test
