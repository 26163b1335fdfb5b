// Local heap, version and mode, free memory and resources, lstrlen and the
// wait cursor.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/kernel.h"

namespace {

// MemAvailable and MemTotal as /proc/meminfo gives them, in bytes (0 when absent).
std::uint64_t MemInfo(const std::string& name) {
  std::ifstream f("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  // Reads "MemTotal: 16000000 kB" as three tokens, the colon staying on the key. A line without a
  // unit puts the triples out of step and ends the loop, so a name can be found only ahead of such
  // lines.
  while (f >> key >> kb >> unit) {
    if (key == name + ":") return kb * 1024;
  }
  return 0;
}

TEST(LocalHeap, BlocksAreZeroFilledEvenWhenTheMemoryWasUsedBefore) {
  constexpr std::size_t kSize = 4096;
  for (UINT flags : {LPTR, LMEM_FIXED}) {
    auto* first = static_cast<unsigned char*>(LocalAlloc(flags, kSize));
    ASSERT_NE(first, nullptr);
    // Dirties the block before freeing it, so that an allocator handing the same memory out again
    // must clear it; untouched pages could be zero by chance.
    std::memset(first, 0xAB, kSize);
    EXPECT_EQ(LocalFree(first), nullptr);
    auto* second = static_cast<unsigned char*>(LocalAlloc(flags, kSize));
    ASSERT_NE(second, nullptr);
    for (std::size_t i = 0; i < kSize; ++i) ASSERT_EQ(second[i], 0) << i;
    EXPECT_EQ(LocalFree(second), nullptr);
  }
  void* empty = LocalAlloc(LPTR, 0);
  EXPECT_NE(empty, nullptr);
  LocalFree(empty);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(System, VersionIsThreeTenInEnhancedMode) {
  // The low word holds the major version in its low byte and the minor in its high byte: 0x0A03 is
  // 3.10.
  const WORD v = LOWORD(GetVersion());
  EXPECT_EQ(LOBYTE(v), 3);
  EXPECT_EQ(HIBYTE(v), 10);
  EXPECT_TRUE(GetWinFlags() & WF_ENHANCED);
  EXPECT_TRUE(GetWinFlags() & WF_PMODE);
  EXPECT_FALSE(GetWinFlags() & WF_STANDARD);
}

TEST(System, FreeSpaceFollowsMemAvailableHeldTo32Bits) {
  const std::uint64_t avail = MemInfo("MemAvailable");
  if (avail == 0) GTEST_SKIP() << "no MemAvailable in /proc/meminfo";
  // With 16 GiB available the expected value is therefore 4294967295.
  const std::uint64_t expected = avail > UINT32_MAX ? UINT32_MAX : avail;
  const std::uint64_t got = GetFreeSpace(0);
  // Memory moves between the two readings; 64 MiB is far above that.
  constexpr std::uint64_t kSlack = 64u << 20;
  // The slack is added to one side or the other, never subtracted, because an unsigned difference
  // would wrap when little memory is free.
  EXPECT_LE(got, expected + kSlack);
  EXPECT_GE(got + kSlack, expected);
}

TEST(System, FreeResourcesIsTheAvailableShareOfMemory) {
  const std::uint64_t avail = MemInfo("MemAvailable");
  const std::uint64_t total = MemInfo("MemTotal");
  if (avail == 0 || total == 0) GTEST_SKIP() << "no MemAvailable/MemTotal in /proc/meminfo";
  // Multiplying first keeps the share: 6 GiB of 16 GiB gives 37, whereas dividing first would give
  // 0.
  const int expected = static_cast<int>(avail * 100 / total);
  const int got = static_cast<int>(GetFreeSystemResources(0));
  EXPECT_GE(got, 0);
  EXPECT_LE(got, 100);
  EXPECT_NEAR(got, expected, 2);
}

TEST(System, Lstrlen) {
  EXPECT_EQ(lstrlen("COM2"), 4);
  EXPECT_EQ(lstrlen(""), 0);
  EXPECT_EQ(lstrlen(nullptr), 0);
}

TEST(Cursor, WaitCursorShowsOverTheApplicationUntilTheOldOneReturns) {
  const HCURSOR wait = LoadCursor(0, IDC_WAIT);
  const HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  ASSERT_NE(wait, 0);
  ASSERT_NE(arrow, 0);
  EXPECT_NE(wait, arrow);
  EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1)), 0);
  EXPECT_EQ(LoadCursor(0, "named"), 0);

  const HCURSOR previous = SetCursor(wait);
  EXPECT_EQ(SetCursor(wait), wait);   // setting it twice pushes nothing more
  // Without a Qt application there is no override cursor to look at, but the handle checks still
  // run.
  if (qGuiApp != nullptr) {
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  // Qt keeps override cursors on a stack, so one restore empties it only if the repeated SetCursor
  // above pushed no second entry.
  EXPECT_EQ(SetCursor(previous), wait);
  if (qGuiApp != nullptr) {
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

}   // namespace
