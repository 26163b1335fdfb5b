// The resize rule on made-up pictures: which black in a read-back fails,
// given the pictures before and after, and what is counted.
#include "tests/desktop/damage_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace desktop {
namespace {

constexpr std::uint32_t kGrey = 0xC0C0C0;   // a key's face

struct Box {
  int x, y, w, h;
};

Picture Filled(Box at, std::uint32_t value) {
  return Picture{at.x, at.y, at.w, at.h,
                 std::vector<std::uint32_t>(
                     static_cast<std::size_t>(at.w) * static_cast<std::size_t>(at.h), value)};
}

void Paint(Picture& p, Box b, std::uint32_t value) {
  for (int y = b.y; y < b.y + b.h; ++y) {
    for (int x = b.x; x < b.x + b.w; ++x) {
      if (p.Has(x, y))
        p.pixels[static_cast<std::size_t>(y - p.y) * static_cast<std::size_t>(p.width) +
                 static_cast<std::size_t>(x - p.x)] = value;
    }
  }
}

struct Case {
  const char* name;
  Box before;          // the window before, all white but for beforeMark
  Box beforeMark;      // painted black before
  Box after;           // the window after, all white but for afterMark
  Box afterMark;       // painted grey after
  Box grab;            // the read-back, all white but for black
  Box black;           // painted black in the read-back
  long badPixels;      // pixels of black areas where before and after are white
  long strokePixels;   // thin black there, allowed
  long checked;        // read-back pixels white before and after
  BadPixel first;      // the first bad pixel, when there is one
};

constexpr Box kNone{0, 0, 0, 0};

const Case kCases[] = {
    {"a black area on white",
     {0, 0, 40, 30},
     kNone,
     {0, 0, 40, 30},
     kNone,
     {0, 0, 20, 20},
     {4, 6, 8, 8},
     64,
     0,
     400,
     {4, 6}},
    {"the smallest black area",
     {0, 0, 40, 30},
     kNone,
     {0, 0, 40, 30},
     kNone,
     {0, 0, 20, 20},
     {3, 3, kSolid, kSolid},
     kSolid* kSolid,
     0,
     400,
     {3, 3}},
    {"a square one pixel short is a stroke",
     {0, 0, 40, 30},
     kNone,
     {0, 0, 40, 30},
     kNone,
     {0, 0, 20, 20},
     {3, 3, kSolid - 1, kSolid - 1},
     0,
     (kSolid - 1) * (kSolid - 1),
     400,
     {}},
    {"a thin line at another scale",
     {0, 0, 40, 30},
     kNone,
     {0, 0, 40, 30},
     kNone,
     {0, 0, 40, 30},
     {2, 10, 36, 2},
     0,
     72,
     1200,
     {}},
    {"black where the picture before is black",
     {0, 0, 40, 30},
     {0, 0, 20, 20},
     {0, 0, 40, 30},
     kNone,
     {0, 0, 20, 20},
     {4, 6, 8, 8},
     0,
     0,
     0,
     {}},
    {"black where a key lies after",
     {0, 0, 40, 30},
     kNone,
     {0, 0, 40, 30},
     {0, 0, 10, 30},
     {0, 0, 20, 20},
     {4, 6, 8, 8},
     16,
     0,
     200,
     {10, 6}},
    {"black beyond the window before",
     {0, 0, 30, 30},
     kNone,
     {0, 0, 40, 30},
     kNone,
     {20, 0, 20, 20},
     {24, 6, 8, 8},
     48,
     0,
     200,
     {24, 6}},
    {"black beyond the window after",
     {0, 0, 40, 30},
     kNone,
     {0, 0, 28, 30},
     kNone,
     {20, 0, 20, 20},
     {24, 6, 8, 8},
     32,
     0,
     160,
     {24, 6}},
    {"nothing black",
     {0, 0, 40, 30},
     kNone,
     {0, 0, 40, 30},
     kNone,
     {5, 5, 10, 10},
     kNone,
     0,
     0,
     100,
     {}},
};

TEST(ResizeCheck, JudgesEachCase) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Picture before = Filled(c.before, kWhite);
    Paint(before, c.beforeMark, kBlack);
    Picture after = Filled(c.after, kWhite);
    Paint(after, c.afterMark, kGrey);
    Picture grab = Filled(c.grab, kWhite);
    Paint(grab, c.black, kBlack);

    ResizeCheck check(before);
    check.Add("step 1", grab);
    const std::vector<Grab> failed = check.Judge(after);

    long bad = 0;
    for (const Grab& g : failed) bad += static_cast<long>(g.black.size());
    EXPECT_EQ(bad, c.badPixels);
    EXPECT_EQ(check.StrokePixels(), c.strokePixels);
    EXPECT_EQ(check.PixelsChecked(), c.checked);
    EXPECT_EQ(check.Grabs(), 1);
    ASSERT_EQ(failed.size(), c.badPixels > 0 ? 1u : 0u);
    if (failed.empty()) continue;
    EXPECT_EQ(failed[0].step, "step 1");
    EXPECT_EQ(failed[0].black[0].x, c.first.x);
    EXPECT_EQ(failed[0].black[0].y, c.first.y);
    EXPECT_EQ(failed[0].picture.width, c.grab.w);   // kept for the log
  }
}

// Read-backs add up: the same pixel read twice is checked twice, and only
// the read-back with the black area fails.
TEST(ResizeCheck, CountsEveryReadBack) {
  const Picture white = Filled({0, 0, 30, 30}, kWhite);
  ResizeCheck check(white);
  check.Add("first", Filled({0, 0, 10, 10}, kWhite));
  Picture black = Filled({0, 0, 10, 10}, kWhite);
  Paint(black, {0, 0, 10, 10}, kBlack);
  check.Add("second", black);
  const std::vector<Grab> failed = check.Judge(white);
  EXPECT_EQ(check.Grabs(), 2);
  EXPECT_EQ(check.PixelsChecked(), 200);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].step, "second");
  EXPECT_EQ(failed[0].black.size(), 100u);
}

// The square test itself: an L of two thick strokes holds black areas only
// where a whole square fits.
TEST(SolidBlack, MarksOnlyWholeSquares) {
  Picture p = Filled({0, 0, 12, 12}, kWhite);
  Paint(p, {0, 0, 12, kSolid}, kBlack);           // a bar kSolid high: all of it
  Paint(p, {0, kSolid, kSolid - 1, 6}, kBlack);   // under it, one short: none of it
  const std::vector<std::uint8_t> solid = SolidBlack(p);
  long marked = 0, marked_below = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool m = solid[static_cast<std::size_t>(y * 12 + x)] != 0;
      marked += m ? 1 : 0;
      if (y >= kSolid && m) ++marked_below;
    }
  }
  EXPECT_EQ(marked, 12 * kSolid);
  EXPECT_EQ(marked_below, 0);
}

}   // namespace
}   // namespace desktop
