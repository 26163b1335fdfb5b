// The host's typical event, end to end through the dispatcher: the clear
// and a polyline from (10, 20) to (300, 200), replayed in a paint.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cgiin/cgi_decode.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/windraw/render_fixture.h"
#include "tty/tty.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

namespace {

using namespace windraw_test;

unsigned char kClear[] = {0x30, 0x34, 0};
unsigned char kPolyline[] = {0x20, 0x4A, 0x60, 0x54, 0x69, 0x4C, 0x66, 0x48, 0};

TEST_F(RenderTest, TypicalEventClearsAndDrawsTheLine) {
  initWinTextLinesSound();
  POINT end_position = {};
  char name[CGI_NAME_SIZE];
  Paint([&] {
    EXPECT_EQ(cgi_decode(kClear, name), 0);
    EXPECT_EQ(cgi_decode(kPolyline, name), 0);
    EXPECT_STREQ(name, "CGOP_POLYLINE");
    const DWORD pos = GetCurrentPosition(myDC);
    end_position = POINT{static_cast<std::int16_t>(LOWORD(pos)),
                         static_cast<std::int16_t>(HIWORD(pos))};
  });
  POINT start, end;
  const CGI_Point p1 = {10, 20}, p2 = {300, 200};
  translatePoint(&p1, &start);
  translatePoint(&p2, &end);
  ASSERT_EQ(start, (POINT{25, 445}));
  ASSERT_EQ(end, (POINT{605, 85}));
  EXPECT_EQ(end_position, end);
  EXPECT_EQ(lcdClipRect, lcdRect);

  const Image img = Shot();
  // The clear: white inside a black frame over the whole client area.
  EXPECT_EQ(Pixel(img, 0, 0), kBlack);
  EXPECT_EQ(Pixel(img, 649, 489), kBlack);
  EXPECT_EQ(Pixel(img, 25, 85), kWhite);
  EXPECT_EQ(Pixel(img, 605, 445), kWhite);
  // The line: two pixels wide at factor 2.0, from the start point towards
  // the end point, black all along.
  EXPECT_EQ(Pixel(img, start.x, start.y), kBlack);
  for (int i = 1; i < 10; ++i) {
    const int x = start.x + (end.x - start.x) * i / 10;
    const int y = start.y + (end.y - start.y) * i / 10;
    EXPECT_EQ(Pixel(img, x, y), kBlack) << x << ", " << y;
  }
  // Its ink, frame aside, lies between the two end points within the pen.
  Image inner = img.copy(1, 1, 648, 488);
  const RECT ink = BoundsOf(inner, kBlack);
  EXPECT_NEAR(ink.left + 1, start.x, 2);
  EXPECT_NEAR(ink.right + 1, end.x, 2);
  EXPECT_NEAR(ink.top + 1, end.y, 2);
  EXPECT_NEAR(ink.bottom + 1, start.y, 2);
  // About two pixels per column of the segment's run.
  const long n = CountOf(inner, kBlack);
  EXPECT_GE(n, 2L * (end.x - start.x) - 4);
  EXPECT_LE(n, 3L * (end.x - start.x) + 8);
}

TEST_F(RenderTest, ReplayingTheEventAgainGivesTheSamePicture) {
  initWinTextLinesSound();
  char name[CGI_NAME_SIZE];
  auto replay = [&] {
    cgi_decode(kClear, name);
    cgi_decode(kPolyline, name);
  };
  Paint(replay);
  const Image first = Shot();
  const int live = tlrx_test::LiveGdiObjects();
  Paint(replay, false);
  EXPECT_EQ(first, Shot());
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live);
}

}   // namespace
