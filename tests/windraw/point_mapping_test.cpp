// translatePoint against its formula, worked out here afresh in extended
// precision, for every coordinate the host can send: at real client sizes
// (panel hidden and shown), and at every factor a client size can give.
// translatePoint keeps the mapping of common coordinates in tables; these
// tests hold it to the formula's results bit for bit, table or not.
#include <gtest/gtest.h>

#include <cstdint>

#include "cgiin/cgi_types.h"
#include "tests/windraw/render_fixture.h"
#include "windraw/screen.h"

namespace {

using windraw_test::RenderTest;

constexpr long kLcdHeightUnits = 240;
constexpr int kMinCoord = -16384;   // the renderer's coordinate range
constexpr int kMaxCoord = 16383;

// trunc(units * factor + 5), limited to the coordinate range.
int Formula(long units, long double factor) {
  const long double value = units * factor + 5;
  if (!(value >= kMinCoord)) return kMinCoord;   // below, or not a number
  if (value >= kMaxCoord + 1.0L) return kMaxCoord;
  return static_cast<int>(value);
}

// The window column of h and row of v as the formula has them: both read as
// the host's signed 16-bit numbers, rows counted down from the LCD's top.
int FormulaX(std::uint16_t h) { return Formula(static_cast<std::int16_t>(h), HScaleing); }
int FormulaY(std::uint16_t v) {
  return Formula(kLcdHeightUnits - static_cast<std::int16_t>(v), VScaleing);
}

// Counts the coordinates of 0..65535 that map otherwise than the formula,
// each axis with the other at a fixed value. Reports the first of each.
long MismatchesAtThisScale() {
  long bad = 0;
  for (long i = 0; i <= 0xFFFF; ++i) {
    const auto c = static_cast<std::uint16_t>(i);
    POINT across = {}, down = {};
    const CGI_Point horizontal = {c, 120};
    const CGI_Point vertical = {160, c};
    translatePoint(&horizontal, &across);
    translatePoint(&vertical, &down);
    if (across.x != FormulaX(c) && bad++ == 0) {
      ADD_FAILURE() << "h " << c << " gave x " << across.x << ", not " << FormulaX(c);
    }
    if (down.y != FormulaY(c) && bad++ == 0) {
      ADD_FAILURE() << "v " << c << " gave y " << down.y << ", not " << FormulaY(c);
    }
  }
  return bad;
}

struct ClientSize {
  int width, height;
};

// Common screens and windows, odd sizes, and the smallest, where the
// factors are zero or below.
const ClientSize kSizes[] = {
    {640, 480},   {650, 490},   {800, 600},   {1024, 768},  {1280, 720},  {1366, 768},
    {1600, 1200}, {1920, 1080}, {1917, 1083}, {2560, 1440}, {3840, 2160}, {333, 251},
    {1, 1},       {9, 9},       {10, 10},     {11, 11},     {97, 3001},
};

TEST_F(RenderTest, EveryHostCoordinateMapsByTheFormulaAtRealClientSizes) {
  for (const ClientSize& s : kSizes) {
    for (bool panel : {false, true}) {
      Resize(s.width, s.height, panel);
      EXPECT_EQ(MismatchesAtThisScale(), 0) << s.width << " x " << s.height << " panel " << panel;
    }
  }
}

// Every factor setScaleing can make (an LCD of n pixels gives n / 320
// across and n / 240 down, n within the coordinate range), for coordinates
// from well left of and below the LCD to well right of and above it; and
// now and then the factor of a window the drawing layer really has, so a
// factor that goes back is seen too.
TEST_F(RenderTest, EveryFactorMapsCoordinatesNearTheLcdByTheFormula) {
  Resize(640, 480);
  const long double realH = HScaleing, realV = VScaleing;
  long bad = 0;
  for (long n = -16; n <= kMaxCoord + 16; ++n) {
    for (int pass = 0; pass < (n % 61 == 0 ? 2 : 1); ++pass) {
      HScaleing = pass == 0 ? static_cast<long double>(n) / 320 : realH;
      VScaleing = pass == 0 ? static_cast<long double>(n) / 240 : realV;
      for (long units = -600; units <= 1650; ++units) {
        const auto h = static_cast<std::uint16_t>(units);
        const auto v = static_cast<std::uint16_t>(kLcdHeightUnits - units);
        const CGI_Point p = {h, v};
        POINT w = {};
        translatePoint(&p, &w);
        if ((w.x != FormulaX(h) || w.y != FormulaY(v)) && bad++ == 0) {
          ADD_FAILURE() << "LCD size " << n << ", units " << units << " gave (" << w.x << ", "
                        << w.y << "), not (" << FormulaX(h) << ", " << FormulaY(v) << ")";
        }
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

}   // namespace
