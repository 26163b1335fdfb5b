// The text run cache: a string drawn from the cache sets exactly the pixels
// Qt's painter sets without it (fonts, styles, colours, modes, alignments,
// clipping, long strings at huge sizes that are never kept), it measures
// the same widths, and it never holds more runs than its limit.
#include <QImage>

#include <functional>
#include <string>

#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

struct TextCase {
  const char* name;
  int height;
  BYTE family;
  const char* face;
  int weight, italic, underline;
  UINT align;
  int bkMode;
  bool clipped;   // ETO_CLIPPED to a rectangle that cuts through the glyphs
  int x, y;
  std::string text;
  bool kept = true;   // small enough for the cache to keep its ink
};

const TextCase kCases[] = {
    {"serif label", -21, FF_ROMAN, "Times New Roman", 0, 0, 0, TA_BOTTOM | TA_LEFT, OPAQUE, false,
     10, 60, "00:01:23:15"},
    {"mono, transparent", -16, FF_MODERN, "Courier New", 0, 0, 0, TA_TOP | TA_LEFT, TRANSPARENT,
     false, 5, 5, "Level -12 dB"},
    {"bold italic underlined", -18, FF_SWISS, "", 700, 1, 1, TA_BASELINE | TA_CENTER, OPAQUE, false,
     150, 80, "Glide Back"},
    {"cell height, right", 24, FF_ROMAN, "Times New Roman", 0, 0, 0, TA_TOP | TA_RIGHT, OPAQUE,
     false, 290, 20, "Auto Play"},
    {"clipped", -30, FF_ROMAN, "Times New Roman", 0, 0, 0, TA_TOP | TA_LEFT, TRANSPARENT, true, 20,
     30, "WAVE fjq"},
    {"partly off the surface", -26, FF_SWISS, "", 0, 0, 0, TA_TOP | TA_LEFT, OPAQUE, false, -15, 90,
     "TRACK 1"},
    {"Latin-1", -20, FF_ROMAN, "Times New Roman", 0, 0, 0, TA_TOP | TA_LEFT, OPAQUE, false, 10, 100,
     "\xC4\xD6\xDC \xE9\xE8 \xB5s"},
    {"huge and long: never kept", -300, FF_ROMAN, "Times New Roman", 0, 0, 0, TA_TOP | TA_LEFT,
     OPAQUE, false, -40, -60, std::string(40, 'M'), false},
};

constexpr COLORREF kText = RGB(200, 30, 60);
constexpr unsigned kTextPixel = 0xC81E3C;
constexpr COLORREF kCells = RGB(20, 40, 220);

int CountPixels(const QImage& image, unsigned pixel) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == pixel;
  return n;
}

class TextCacheTest : public PlatformTest {
 protected:
  // The surface after drawing the case on white; `then` runs in the same
  // paint, after the text.
  QImage DrawCase(
      HWND h, const TextCase& c, const std::function<void()>& then = [] {}) {
    Paint(
        h, [](HDC) {}, /*erase=*/true);
    Paint(h, [&](HDC hdc) {
      HFONT f = CreateFont(c.height, 0, 0, 0, c.weight, static_cast<BYTE>(c.italic),
                           static_cast<BYTE>(c.underline), 0, ANSI_CHARSET, 0, 0, 0, c.family,
                           c.face);
      HGDIOBJ old = SelectObject(hdc, f);
      SetTextColor(hdc, kText);
      SetBkColor(hdc, kCells);
      SetBkMode(hdc, c.bkMode);
      SetTextAlign(hdc, c.align);
      const RECT clip{40, 38, 110, 52};
      ExtTextOut(hdc, c.x, c.y, c.clipped ? ETO_CLIPPED : 0, c.clipped ? &clip : nullptr,
                 c.text.data(), static_cast<UINT>(c.text.size()), nullptr);
      then();
      SelectObject(hdc, old);
      DeleteObject(f);
    });
    return Surface(h);
  }
};

TEST_F(TextCacheTest, CachedTextSetsTheSamePixelsAsThePainter) {
  HWND h = MakeWindow(300, 140);
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.name);
    UseTextRunCache(true);
    const QImage first = DrawCase(h, c);   // measured, rendered and kept
    const QImage again = DrawCase(h, c);   // from the cache
    EXPECT_EQ(CachedTextRuns(), 1);
    EXPECT_EQ(CachedTextRunsWithInk(), c.kept ? 1 : 0);
    UseTextRunCache(false);
    const QImage painter = DrawCase(h, c);
    EXPECT_GT(CountPixels(painter, kTextPixel), 0);
    EXPECT_EQ(first, painter);
    EXPECT_EQ(again, painter);
  }
}

// A string's ink is drawn with the rest of the paint, when the paint ends:
// the cache letting the string go before then must not take its ink away.
TEST_F(TextCacheTest, InkHeldBackOutlivesTheCacheEmptied) {
  HWND h = MakeWindow(300, 140);
  const TextCase& c = kCases[0];
  UseTextRunCache(false);
  const QImage painter = DrawCase(h, c);
  UseTextRunCache(true);
  DrawCase(h, c);   // kept
  const QImage held = DrawCase(h, c, [] {
    EXPECT_EQ(CachedTextRunsWithInk(), 1);
    UseTextRunCache(false);
    EXPECT_EQ(CachedTextRuns(), 0);
  });
  EXPECT_GT(CountPixels(held, kTextPixel), 0);
  EXPECT_EQ(held, painter);
}

TEST_F(TextCacheTest, WidthsAreTheSameWithAndWithoutTheCache) {
  HWND h = MakeWindow(100, 60);
  HDC hdc = GetDC(h);
  HFONT f = CreateFont(-21, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_ROMAN,
                       "Times New Roman");
  HGDIOBJ old = SelectObject(hdc, f);
  const char* const texts[] = {"", "i", "WW", "00:01:23:15", "Level -12 dB", "fi fl ffi"};
  for (bool cached : {true, false, true}) {
    UseTextRunCache(cached);
    for (const char* t : texts) {
      const int n = static_cast<int>(std::char_traits<char>::length(t));
      UseTextRunCache(!cached);
      const DWORD reference = GetTextExtent(hdc, t, n);
      UseTextRunCache(cached);
      EXPECT_EQ(GetTextExtent(hdc, t, n), reference) << t;
      EXPECT_EQ(GetTextExtent(hdc, t, n), reference) << t << " again";
    }
  }
  SelectObject(hdc, old);
  DeleteObject(f);
  ReleaseDC(h, hdc);
}

TEST_F(TextCacheTest, HoldsNoMoreRunsThanItsLimit) {
  HWND h = MakeWindow(200, 60);
  const int limit = TextRunCapacity();
  ASSERT_GT(limit, 0);
  Paint(h, [&](HDC hdc) {
    for (int i = 0; i < 3 * limit; ++i) {
      const std::string s = "label " + std::to_string(i);
      TextOut(hdc, 5, 5, s.data(), static_cast<int>(s.size()));
      GetTextExtent(hdc, (s + "!").data(), static_cast<int>(s.size()) + 1);
      EXPECT_LE(CachedTextRuns(), limit);
    }
  });
  EXPECT_EQ(CachedTextRuns(), limit);
}

}   // namespace
}   // namespace tlrx_test
