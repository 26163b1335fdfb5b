// The boxes a context drew in: every drawn pixel stays inside them, boxes
// far apart stay apart, near ones merge, and never more than the cap.
#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/dirty_boxes.h"

namespace tlrx_test {
namespace {

struct BoxCase {
  const char* name;
  std::vector<QRect> added;
  long pixels;   // what the boxes cover
};

const BoxCase kCases[] = {
    {"one", {QRect(0, 0, 10, 10)}, 100},
    {"inside another", {QRect(0, 0, 10, 10), QRect(2, 2, 3, 3)}, 100},
    {"far apart", {QRect(0, 0, 10, 10), QRect(1000, 1000, 10, 10)}, 200},
    {"side by side", {QRect(0, 0, 10, 10), QRect(10, 0, 10, 10)}, 200},
    {"empty ignored", {QRect(), QRect(5, 5, 0, 3), QRect(0, 0, 2, 2)}, 4},
};

// QRegion::contains(QRect) only says they overlap.
bool Inside(const QRect& r, const QRegion& region) {
  return QRegion(r).subtracted(region).isEmpty();
}

long Covered(const QRegion& r) {
  long n = 0;
  for (const QRect& b : r) n += static_cast<long>(b.width()) * b.height();
  return n;
}

TEST(DirtyBoxes, CoverWhatWasAddedAndNoMoreThanNeeded) {
  for (const BoxCase& c : kCases) {
    SCOPED_TRACE(c.name);
    DirtyBoxes d;
    for (const QRect& r : c.added) d.add(r);
    EXPECT_EQ(Covered(d.region()), c.pixels);
    for (const QRect& r : c.added) {
      EXPECT_TRUE(Inside(r, d.region()));
    }
  }
}

TEST(DirtyBoxes, ManyBoxesAreMergedButStillCoverEverything) {
  DirtyBoxes d;
  std::vector<QRect> added;
  for (int i = 0; i < 100; ++i) {
    const QRect r((i * 97) % 1800, (i * 53) % 1000, 5 + i % 7, 5 + i % 3);
    added.push_back(r);
    d.add(r);
  }
  for (const QRect& r : added) EXPECT_TRUE(Inside(r, d.region()));
  const QRect b = d.bounds();
  EXPECT_LT(Covered(d.region()), static_cast<long>(b.width()) * b.height());
  EXPECT_FALSE(d.isEmpty());
  EXPECT_TRUE(DirtyBoxes().isEmpty());
}

}   // namespace
}   // namespace tlrx_test
