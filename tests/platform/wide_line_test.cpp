// Wide pens, drawn as spans straight into the surface: the pen's width and
// colour, solid from end to end, round ends that reach half the width past
// the end points and no further, the same ink whichever way the segment is
// drawn, and nothing outside the clip.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/draw/raster_line.h"

#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

constexpr unsigned kWhite = 0xFFFFFF;
constexpr COLORREF kPen = RGB(0x20, 0x80, 0x40);
constexpr unsigned kPenPixel = 0x208040;

struct Segment {
  int x0, y0, x1, y1, width;
};

const Segment kSegments[] = {
    {20, 60, 180, 60, 2},   {20, 60, 180, 60, 5},   {20, 61, 180, 61, 6},
    {100, 15, 100, 105, 3}, {100, 15, 100, 105, 8}, {30, 20, 170, 100, 5},
    {170, 20, 30, 100, 7},  {40, 100, 60, 10, 12},  {50, 50, 53, 52, 9},
};

std::ostream& operator<<(std::ostream& os, const Segment& s) {
  return os << "(" << s.x0 << ", " << s.y0 << ") -> (" << s.x1 << ", " << s.y1 << ") width "
            << s.width;
}

bool Ink(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == kPenPixel; }

// Distance from a pixel's centre to the segment.
double DistanceToSegment(const Segment& s, int px, int py) {
  const double x = px + 0.5, y = py + 0.5;
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

class WideLineTest : public PlatformTest {
 protected:
  // The surface after drawing the segment (from its second end when
  // `reversed`) on white, clipped to `clip` when not null; TakeShownArea
  // then gives what the drawing showed.
  QImage DrawSegment(HWND h, const Segment& s, bool reversed = false, const RECT* clip = nullptr) {
    Paint(
        h, [](HDC) {}, /*erase=*/true);
    TakeShownArea(h);   // the erase's
    Paint(h, [&](HDC hdc) {
      if (clip != nullptr) {
        HRGN r = CreateRectRgnIndirect(clip);
        SelectClipRgn(hdc, r);
        DeleteObject(r);
      }
      HPEN pen = CreatePen(PS_SOLID, s.width, kPen);
      HGDIOBJ old = SelectObject(hdc, pen);
      MoveTo(hdc, reversed ? s.x1 : s.x0, reversed ? s.y1 : s.y0);
      LineTo(hdc, reversed ? s.x0 : s.x1, reversed ? s.y0 : s.y1);
      SelectObject(hdc, old);
      DeleteObject(pen);
    });
    return Surface(h);
  }
};

TEST_F(WideLineTest, InkLiesWithinHalfThePenOfTheSegmentAndFillsIt) {
  HWND h = MakeWindow(200, 120);
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(testing::Message() << s);
    const QImage img = DrawSegment(h, s);
    const double half = s.width / 2.0;
    int beyond = 0, missing = 0, other = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const double d = DistanceToSegment(s, x, y);
        const unsigned p = img.pixel(x, y) & 0xFFFFFF;
        if (p != kPenPixel && p != kWhite) ++other;
        if (p == kPenPixel && d > half + 1) ++beyond;
        if (p != kPenPixel && d < half - 1) ++missing;
      }
    EXPECT_EQ(other, 0) << "only the pen's colour";
    EXPECT_EQ(beyond, 0) << "ink further than half the width and a pixel";
    EXPECT_EQ(missing, 0) << "holes in the pen";
    EXPECT_TRUE(Ink(img, s.x0, s.y0));
    EXPECT_TRUE(Ink(img, s.x1, s.y1));
  }
}

TEST_F(WideLineTest, HorizontalAndVerticalLinesAreExactlyThePenWide) {
  HWND h = MakeWindow(200, 120);
  for (const Segment& s : kSegments) {
    if (s.x0 != s.x1 && s.y0 != s.y1) continue;
    SCOPED_TRACE(testing::Message() << s);
    const QImage img = DrawSegment(h, s);
    const int mx = (s.x0 + s.x1) / 2, my = (s.y0 + s.y1) / 2;
    int across = 0;
    for (int i = 0; i < 200; ++i) {
      if (s.y0 == s.y1 && i < img.height()) across += Ink(img, mx, i);
      if (s.x0 == s.x1 && i < img.width()) across += Ink(img, i, my);
    }
    EXPECT_EQ(across, s.width);
    // The round ends reach half the pen past the end points along the line
    // (pixel x covers x to x + 1, so the right end's last pixel is one less).
    if (s.y0 == s.y1) {
      const int left = std::min(s.x0, s.x1), right = std::max(s.x0, s.x1), half = s.width / 2;
      EXPECT_TRUE(Ink(img, left - half, s.y0));
      EXPECT_FALSE(Ink(img, left - half - 1, s.y0));
      EXPECT_TRUE(Ink(img, right + half - 1, s.y0));
      EXPECT_FALSE(Ink(img, right + half, s.y0));
    }
  }
}

TEST_F(WideLineTest, BothEndsAreTheSameRoundShape) {
  // A horizontal line's ink is its own mirror image about the middle of
  // the segment: the left end is the right end turned round.
  HWND h = MakeWindow(200, 120);
  for (const Segment& s : kSegments) {
    if (s.y0 != s.y1) continue;
    SCOPED_TRACE(testing::Message() << s);
    const QImage img = DrawSegment(h, s);
    const int mirror = s.x0 + s.x1 - 1;   // pixel x <-> mirror - x
    int asymmetric = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x <= mirror && x < img.width(); ++x)
        if (mirror - x < img.width() && Ink(img, x, y) != Ink(img, mirror - x, y)) ++asymmetric;
    EXPECT_EQ(asymmetric, 0);
  }
}

TEST_F(WideLineTest, EitherDirectionDrawsTheSamePixels) {
  HWND h = MakeWindow(200, 120);
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(testing::Message() << s);
    EXPECT_EQ(DrawSegment(h, s), DrawSegment(h, s, /*reversed=*/true));
  }
}

TEST_F(WideLineTest, ClipKeepsInkInsideAndShowsOnlyThePartDrawn) {
  HWND h = MakeWindow(200, 120);
  const RECT clip{60, 30, 120, 90};
  const Segment s{30, 20, 170, 100, 9};
  const QImage img = DrawSegment(h, s, false, &clip);
  const RECT shown = TakeShownArea(h);
  int inside = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (!Ink(img, x, y)) continue;
      const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      EXPECT_TRUE(in) << x << ", " << y;
      inside += in;
    }
  EXPECT_GT(inside, 0);
  EXPECT_GE(shown.left, clip.left);
  EXPECT_GE(shown.top, clip.top);
  EXPECT_LE(shown.right, clip.right);
  EXPECT_LE(shown.bottom, clip.bottom);
}

TEST_F(WideLineTest, PointsFarOffAndHugePensStayOnTheSurface) {
  HWND h = MakeWindow(200, 120);
  const Segment far[] = {
      {-30000, -30000, 30000, 30000, 7},    {100, 60, 100, 61, 32767}, {-20000, 50, 20000, 50, 3},
      {0x7FFFFFF0, 10, -0x7FFFFFF0, 20, 4}, {50, 50, 50, 50, 20},
  };
  for (const Segment& s : far) {
    SCOPED_TRACE(testing::Message() << s);
    const QImage img = DrawSegment(h, s);
    EXPECT_EQ(img.size(), QSize(200, 120));
  }
  // A pen wider than the surface covers all of it.
  const QImage covered = DrawSegment(h, far[1]);
  EXPECT_TRUE(Ink(covered, 0, 0));
  EXPECT_TRUE(Ink(covered, 199, 119));
  // A segment of no length draws nothing, as the painter did.
  const QImage none = DrawSegment(h, far[4]);
  EXPECT_FALSE(Ink(none, 50, 50));
}

// The drawing takes a line's rows two at a time (WideLine::spans); each
// row must have exactly the columns span() gives it alone, for every
// slope, width, length (a single point too), rows beyond the ink, and
// points far off.
TEST(WideLineRows, RowsTwoAtATimeAreTheRowsOneAtATime) {
  struct Row {
    int y, left, right;
    bool operator==(const Row&) const = default;
  };
  std::vector<Segment> segments(std::begin(kSegments), std::end(kSegments));
  const Segment special[] = {
      {0, 0, 0, 0, 9},      {-50, 7, 300, 7, 6},  {40, -20, 40, 500, 11},
      {0, 0, 100, 100, 8},  {100, 0, 0, 100, 5},  {-16384, -16384, 16383, 16383, 3},
      {10, 10, 11, 300, 2}, {10, 10, 300, 11, 2}, {5, 5, 6, 6, 40}};
  segments.insert(segments.end(), std::begin(special), std::end(special));
  std::mt19937 rng(77);
  for (int i = 0; i < 2000; ++i) {
    auto c = [&rng](int n) {
      return static_cast<int>(rng() % static_cast<unsigned>(2 * n + 1)) - n;
    };
    segments.push_back({c(400), c(400), c(400), c(400), 2 + static_cast<int>(rng() % 40)});
  }
  for (const Segment& s : segments) {
    SCOPED_TRACE(testing::Message() << s);
    const platform_raster::WideLine line(s.x0, s.y0, s.x1, s.y1, s.width);
    // A window of rows around the ink, odd and even first rows alike.
    const int top = std::max(line.top(), -1000) - 3;
    const int bottom = std::min(line.bottom(), top + 2000) + 3;
    for (int first : {top, top + 1}) {
      std::vector<Row> alone, paired;
      for (int y = first; y <= bottom; ++y) {
        int l = 0, r = 0;
        if (line.span(y, &l, &r)) alone.push_back({y, l, r});
      }
      line.spans(first, bottom, [&paired](int y, int l, int r) { paired.push_back({y, l, r}); });
      ASSERT_EQ(paired.size(), alone.size());
      EXPECT_TRUE(paired == alone);
    }
  }
}

}   // namespace
}   // namespace tlrx_test
