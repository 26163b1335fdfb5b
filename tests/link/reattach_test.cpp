// A device that comes back: the program's port stays open while the device
// is gone and reopens the same path when it returns. Ten rounds on a
// pseudo-terminal behind a symbolic link that is removed and made again:
// each loss is one "<CE-1024>", the next element is drawn each time, the
// program's connection record never changes, and file descriptors and
// memory are the same after the rounds as before. A capture holds each
// loss as its error 1024 and each return as an open.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/capture.h"
#include "platform/capture_format.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"
#include "platform/testing/testing.h"
#include "resources/resource_ids.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TLRX_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TLRX_ASAN 1
#endif
#ifdef TLRX_ASAN
// The sanitizer runtime's count (its header is not shipped with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tty_test {
namespace {

constexpr int kRounds = 10;
constexpr unsigned kBlack = 0x000000;
// Heap that ten rounds may leave behind: Qt's own caches settle within the
// warm-up round; a leak of even one notifier or timer a round is more.
constexpr long kHeapSlackBytes = 2048;

int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (const dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
  closedir(d);
  return n - 1;   // the one opendir holds
}

long HeapInUse() {
#ifdef TLRX_ASAN
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long>(mallinfo2().uordblks);
#endif
}

// Heap held by the test's own copies of the blocks received: strings longer
// than the in-place buffer, with the allocator's header for each.
long CollectedHeap() {
  constexpr long kAllocatorHeader = 16;
  const std::size_t inPlace = std::string().capacity();
  long n = 0;
  for (const std::string& b : CollectedBlocks())
    if (b.capacity() > inPlace) n += static_cast<long>(b.capacity()) + 1 + kAllocatorHeader;
  return n;
}

// A horizontal line from (20, v) to (300, v), every integer in two bytes
// (0x60 | high bits, then 0x40 | low five bits).
std::string LineAt(int v) {
  char line[80];
  const int hi = 0x60 | (v >> 5), lo = 0x40 | (v & 0x1F);
  std::snprintf(line, sizeof line, "$20 $60 $54 $%02x $%02x $69 $4c $%02x $%02x\r", hi, lo, hi, lo);
  return line;
}

class Reattach : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    link_ = windir_ + "/com2";
    std::filesystem::create_symlink(host_.slave, link_);
    MapPort(2, link_);
  }

  int Losses() const {
    int n = 0;
    for (const std::string& b : CollectedBlocks()) n += b == "<CE-1024>" ? 1 : 0;
    return n;
  }

  // The host goes and comes back under the same name, as a re-plugged
  // adapter does behind its /dev/serial/by-id link.
  // The link goes with the device, as udev takes a by-id link away (so no
  // other terminal that gets the number meanwhile is ever behind it).
  void Pull() {
    std::filesystem::remove(link_);
    host_.CloseMaster();
  }

  void PullAndReplug(int round) {
    Pull();
    ASSERT_TRUE(PumpUntil([&] { return Losses() == round; })) << CollectedText();
    ASSERT_TRUE(PumpUntil([] { return link_status_state() == LinkState::Waiting; }));
    ASSERT_TRUE(host_.Open(demo::PtySlave::RawHeld));
    std::filesystem::create_symlink(host_.slave, link_);
    ASSERT_TRUE(PumpUntil([] { return link_status_state() == LinkState::Connected; }))
        << link_status_text();
  }

  void DrawAndCheck(int v) {
    const std::size_t before = CollectedText().size();
    const std::string line = LineAt(v);
    ASSERT_TRUE(host_.Write(line));
    ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() >= before + line.size(); }));
    const POINT p = MapLcd(160, v);
    EXPECT_EQ(Pixel(p.x, p.y), kBlack) << "the element after the device came back, v " << v;
  }

  std::string link_;
};

TEST_F(Reattach, TenRoundsOfPullingAndReplugging) {
  Start();
  ASSERT_TRUE(Connected());
  const NPTTYINFO np = GetTTYInfo(hWnd_);
  ASSERT_NE(np, nullptr);
  const std::int16_t id = np->idComDev;
  ASSERT_TRUE(host_.Write("$30 $34\r"));   // a clear: a white LCD to draw on
  DrawAndCheck(10);

  PullAndReplug(1);   // warm-up: Qt makes what it keeps on first use
  DrawAndCheck(20);
  const int fdsBefore = OpenDescriptors();
  // The blocks the rounds bring must not move the collection itself.
  CollectedBlocks().reserve(CollectedBlocks().size() + 64 * kRounds);
  const long heapBefore = HeapInUse() - CollectedHeap();

  for (int round = 2; round <= kRounds + 1; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    PullAndReplug(round);
    // The program's logic saw the loss only: same port, still connected.
    EXPECT_EQ(np->idComDev, id);
    EXPECT_TRUE(Connected());
    EXPECT_NE(MenuState(IDM_CONNECT) & MF_GRAYED, 0u);
    DrawAndCheck(20 + 18 * round);
  }
  EXPECT_EQ(Losses(), kRounds + 1);
  EXPECT_EQ(OpenDescriptors(), fdsBefore);
  EXPECT_LE(HeapInUse() - CollectedHeap() - heapBefore, kHeapSlackBytes);

  // What the program says goes to the device that is there now.
  EXPECT_TRUE(sendModem(reinterpret_cast<const unsigned char*>("$37 $20 $44 $42 \r")));
  EXPECT_FALSE(ReadHost(1).empty());
}

TEST_F(Reattach, DisconnectStopsTheWatching) {
  Start();
  ASSERT_TRUE(Connected());
  Pull();
  ASSERT_TRUE(PumpUntil([&] { return Losses() == 1; }));
  const int watching = OpenDescriptors();
  SendMessage(hWnd_, WM_COMMAND, IDM_DISCONNECT, 0);
  EXPECT_FALSE(Connected());
  EXPECT_LT(OpenDescriptors(), watching);   // the path's watch is gone
  ASSERT_TRUE(host_.Open(demo::PtySlave::RawHeld));
  std::filesystem::create_symlink(host_.slave, link_);
  PumpFor(2 * kCommReattachPollMs);   // longer than the slowest check of the path
  EXPECT_FALSE(Connected());
  EXPECT_EQ(link_status_state(), LinkState::NotConnected);
  EXPECT_EQ(Losses(), 1);
}

TEST_F(Reattach, WritesWhileTheDeviceIsGoneAreDroppedNotSentLater) {
  Start();
  ASSERT_TRUE(Connected());
  Pull();
  ASSERT_TRUE(PumpUntil([&] { return Losses() == 1; }));
  EXPECT_TRUE(sendModem(reinterpret_cast<const unsigned char*>("$37 $20 $44 $41 \r")));
  ASSERT_TRUE(host_.Open(demo::PtySlave::RawHeld));
  std::filesystem::create_symlink(host_.slave, link_);
  ASSERT_TRUE(PumpUntil([] { return link_status_state() == LinkState::Connected; }));
  EXPECT_TRUE(sendModem(reinterpret_cast<const unsigned char*>("$37 $20 $44 $42 \r")));
  const std::string got = ReadHost(17);
  EXPECT_EQ(got, "$37 $20 $44 $42 \r");
}

// What a capture tells of the port: every loss its error 1024, every
// return an open of the same path, so that grep ' (open|close|error)'
// shows what happened.
TEST_F(Reattach, EveryReturnIsAnOpenRecordOfTheCapture) {
  constexpr int kPulls = 3;
  const std::string path = windir_ + "/session.cap";
  ASSERT_TRUE(CaptureStart(path));
  Start();
  ASSERT_TRUE(Connected());
  for (int round = 1; round <= kPulls; ++round) PullAndReplug(round);
  CaptureStop();
  std::vector<platform_capture::Record> records;
  std::string error;
  ASSERT_TRUE(platform_capture::ReadCapture(path, &records, &error)) << error;
  std::vector<std::string> port;
  for (const platform_capture::Record& r : records) {
    if (r.kind == platform_capture::Kind::Open) port.push_back("open " + r.bytes);
    if (r.kind == platform_capture::Kind::Close) port.push_back("close");
    if (r.kind == platform_capture::Kind::Error)
      port.push_back("error " + std::to_string(r.errorWord));
  }
  std::vector<std::string> want{"open " + link_};
  for (int round = 1; round <= kPulls; ++round) {
    want.push_back("error 1024");
    want.push_back("open " + link_);
  }
  EXPECT_EQ(port, want);
}

}   // namespace
}   // namespace tty_test
