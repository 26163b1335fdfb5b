// The receive loop's read size: smaller in proportion while blocks paint
// slowly, back up to a whole block while they paint quickly, never below
// a few lines or above a block.
#include <gtest/gtest.h>

#include "tty/tty.h"

namespace tty_test {
namespace {

struct ReadSizeCase {
  int asked, got;
  DWORD tookMs;
  int next;
};

TEST(ReadSize, FollowsHowFastTheLastBlockPainted) {
  const ReadSizeCase kCases[] = {
      // A whole block of clears at a large size: cut to what paints in time.
      {TTY_BLOCK_SIZE, TTY_BLOCK_SIZE, 500, TTY_READ_MIN},
      {TTY_BLOCK_SIZE, TTY_BLOCK_SIZE, 10,
       TTY_BLOCK_SIZE * static_cast<int>(TTY_BLOCK_PAINT_MS) / 10},
      {1000, 400, 8, 400 * static_cast<int>(TTY_BLOCK_PAINT_MS) / 8},
      // Quick full reads double back up to a block, no further.
      {TTY_READ_MIN, TTY_READ_MIN, 0, 2 * TTY_READ_MIN},
      {1500, 1500, 1, TTY_BLOCK_SIZE},
      {TTY_BLOCK_SIZE, TTY_BLOCK_SIZE, 0, TTY_BLOCK_SIZE},
      // A short read or nothing: the line is slower than we are; stay.
      {512, 100, 0, 512},
      {512, 0, 0, 512},
      {512, 512, TTY_BLOCK_PAINT_MS, 512},
      // Out of range asks are brought into range first.
      {0, 0, 0, TTY_READ_MIN},
      {99999, 0, 0, TTY_BLOCK_SIZE},
  };
  for (const ReadSizeCase& c : kCases)
    EXPECT_EQ(NextReadSize(c.asked, c.got, c.tookMs), c.next)
        << "asked " << c.asked << ", got " << c.got << " in " << c.tookMs << " ms";
}

TEST(ReadSize, NeverLeavesItsRange) {
  for (int asked : {-5, 1, TTY_READ_MIN, 700, TTY_BLOCK_SIZE, TTY_BLOCK_SIZE + 1})
    for (int got : {-1, 0, 1, 63, 64, 1999, 2000})
      for (DWORD ms : {0u, 1u, 5u, 6u, 1000u, 0xFFFFFFFFu}) {
        const int next = NextReadSize(asked, got, ms);
        EXPECT_GE(next, TTY_READ_MIN);
        EXPECT_LE(next, TTY_BLOCK_SIZE);
      }
}

}   // namespace
}   // namespace tty_test
