// Nothing the host sends is lost or corrupted, and the operator is never
// shut out, end to end on a pseudo-terminal: a flooding host, a megabyte of
// lines unpaced, garbage before good lines, a host holding us with XOFF, a
// reconnect with half a line pending, and a resize after many updates
// without a clear. Every wait has a generous bound and checks content and
// order; speeds are measured in bench/tty.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "input/input_file.h"
#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

constexpr char kClear[] = "$30 $34\r";
constexpr char kTypicalEvent[] = "$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r";
constexpr char kOtherDiagonal[] = "$20 $4a $66 $48 $69 $4c $60 $54\r";
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kWhite = 0xFFFFFF;
constexpr UINT kConnect = 256;
constexpr UINT kDisconnect = 257;
constexpr std::size_t kMegabyte = 1000 * 1000;
constexpr int kLongWaitMs = 60000;   // a megabyte through a pty and a paint per block

// The host's side written from a thread of its own, so the host keeps
// sending while the program's receive loop runs: either `bytes` once, or
// over and over until stopped.
class HostWriter {
 public:
  HostWriter(int master, std::string bytes, bool repeat)
      : master_(master), bytes_(std::move(bytes)), repeat_(repeat) {
    thread_ = std::thread([this] { Run(); });
  }
  ~HostWriter() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Finished() const { return finished_; }
  std::size_t Sent() const { return sent_; }

 private:
  void Run() {
    std::size_t done = 0;
    while (!stop_) {
      if (done == bytes_.size()) {
        if (!repeat_) break;
        done = 0;
      }
      const ssize_t n = ::write(master_, bytes_.data() + done, bytes_.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        sent_ += static_cast<std::size_t>(n);
      } else {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 10);   // a short bound, so Stop() is seen
      }
    }
    finished_ = done == bytes_.size();
  }

  int master_;
  std::string bytes_;
  bool repeat_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

// A line for a record: each byte as a hex escape, ended by CR.
std::string LineOf(const std::string& record) {
  static const char kDigits[] = "0123456789abcdef";
  std::string line;
  for (unsigned char b : record) {
    line += '$';
    line += kDigits[b >> 4];
    line += kDigits[b & 15];
    line += ' ';
  }
  line += '\r';
  return line;
}

// A valid polyline of 2..8 points, coordinates 0..15 (one parameter byte each).
std::string RandomPolyline(std::mt19937& rng) {
  std::string r(1, '\x20');
  const int points = 2 + static_cast<int>(rng() % 7);
  for (int i = 0; i < 2 * points; ++i) r += static_cast<char>(0x40 + rng() % 16);
  return r;
}

std::uint64_t Fnv1a(const std::vector<std::string>& records) {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::string& r : records) {
    for (unsigned char b : r) h = (h ^ b) * 1099511628211ull;
    h = (h ^ 0xFFu) * 1099511628211ull;   // the record boundary counts too
  }
  return h;
}

// The records in the display list from `from` up to the write position.
std::vector<std::string> RecordsFrom(std::uint32_t from) {
  std::vector<std::string> out;
  std::string cur;
  for (std::uint32_t pos = from % inputRingInUse(); pos != fposwrite;
       pos = (pos + 1) % inputRingInUse()) {
    if (bigBuf[pos] == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(bigBuf[pos]);
    }
  }
  return out;
}

long ResidentKiB() {
  std::ifstream f("/proc/self/status");
  std::string key;
  long value = 0;
  while (f >> key) {
    if (key == "VmRSS:") {
      f >> value;
      return value;
    }
    f.ignore(1 << 10, '\n');
  }
  return -1;
}

// Bytes handed to the line collector so far (cheaper than the text itself).
std::size_t CollectedBytes() {
  std::size_t n = 0;
  for (const std::string& b : CollectedBlocks()) n += b.size();
  return n;
}

class NothingLost : public AppTest {
 protected:
  bool WaitCollected(std::size_t bytes, int timeoutMs = kWaitMs) {
    return PumpUntil([&] { return CollectedBytes() >= bytes; }, timeoutMs);
  }
  // One turn of WinMain's loop, accelerators first; waits a little for an
  // outside event when nothing is queued.
  void RunLoopOnce() {
    MSG msg{};
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (!TranslateAccelerator(hWnd_, ghAccel, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  // WinMain's loop, a message at a time, until pred holds; under a flood
  // the queue is never empty, so the fixture's pump-until-idle cannot be used.
  bool LoopUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      RunLoopOnce();
    }
    return true;
  }
  bool LoopCollected(std::size_t bytes, int timeoutMs = kWaitMs) {
    return LoopUntil([&] { return CollectedBytes() >= bytes; }, timeoutMs);
  }
  void DrawOtherDiagonal() {
    ASSERT_TRUE(host_.Write(kOtherDiagonal));
    ASSERT_TRUE(WaitCollected(CollectedBytes() + sizeof kOtherDiagonal - 1));
    const POINT p = MapLcd(10, 200);
    ASSERT_EQ(Pixel(p.x, p.y), kBlack);
  }
  void ExpectTypicalPictureOnly() {
    EXPECT_EQ(Pixel(MapLcd(10, 20).x, MapLcd(10, 20).y), kBlack) << "the host's line is there";
    const POINT p = MapLcd(10, 200);
    EXPECT_EQ(Pixel(p.x, p.y), kWhite) << "the host's clear wiped the old picture";
  }
};

// --- Reconnecting with half a line pending ----------------------------------

struct ReconnectCase {
  const char* name;
  bool deviceVanishes;   // the host hangs up; otherwise the operator disconnects
};

class Reconnect : public NothingLost, public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(Reconnect, TheNextPictureIsExactlyWhatTheHostSendsAfterConnect) {
  Start();
  ASSERT_TRUE(Connected());
  DrawOtherDiagonal();
  const std::size_t before = CollectedBytes();
  ASSERT_TRUE(host_.Write("$20 $4a $6"));   // half a line, never finished
  ASSERT_TRUE(WaitCollected(before + 10));
  if (GetParam().deviceVanishes) {
    host_.CloseMaster();
    ASSERT_TRUE(PumpUntil([&] {
      for (const std::string& b : CollectedBlocks())
        if (b.rfind("<CE-", 0) == 0) return true;
      return false;
    }));
    SendMessage(hWnd_, WM_COMMAND, kDisconnect, 0);
    ASSERT_TRUE(host_.Open(demo::PtySlave::RawHeld));
    MapPort(2, host_.slave);
  } else {
    SendMessage(hWnd_, WM_COMMAND, kDisconnect, 0);
  }
  ASSERT_FALSE(Connected());
  SendMessage(hWnd_, WM_COMMAND, kConnect, 0);
  ASSERT_TRUE(Connected()) << tlrx_test::TakeMessageBoxTexts();

  const std::size_t now = CollectedBytes();
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(now + sizeof kTypicalEvent - 1));
  ExpectTypicalPictureOnly();
  const std::vector<std::string> last = RecordsFrom(fposrewind);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0], "04");
  EXPECT_EQ(last[1], "\x20\x4a\x60\x54\x69\x4c\x66\x48");
}

const ReconnectCase kReconnectCases[] = {{"Disconnect", false}, {"HostHangsUp", true}};
INSTANTIATE_TEST_SUITE_P(Cases, Reconnect, ::testing::ValuesIn(kReconnectCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- The operator is never shut out -----------------------------------------

// Clear elements back to back cost a whole LCD fill each: the host sends
// far faster than the program paints, and never stops by itself.
TEST_F(NothingLost, KeysAreHandledWhileTheHostFloodsClears) {
  Start();
  ASSERT_TRUE(Connected());
  std::string clears;
  while (clears.size() < 64 * 1024) clears += kClear;
  HostWriter flood(host_.master, clears, true);
  ASSERT_TRUE(LoopCollected(4 * TTY_BLOCK_SIZE)) << "the flood is on";

  tlrx_test::KeyDown(hWnd_, VK_NEXT, "", true);   // Shift+PgDn: Disconnect
  // Taken the moment the port closes: the host's bytes still waited then,
  // so the key did not wait for the flood to drain. (How much the host had
  // sent by then says only how quickly the key came through.)
  std::size_t sentAtClose = 0;
  std::size_t collectedAtClose = 0;
  EXPECT_TRUE(LoopUntil([&] {
    if (Connected()) return false;
    collectedAtClose = CollectedBytes();
    sentAtClose = flood.Sent();
    return true;
  })) << "the key waited for the flood";
  flood.Stop();
  EXPECT_GT(sentAtClose, collectedAtClose)
      << "nothing of the flood waited when the key came through";
}

TEST_F(NothingLost, MenuCommandsAreHandledWhileTheHostFloodsClears) {
  Start();
  std::string clears;
  while (clears.size() < 64 * 1024) clears += kClear;
  HostWriter flood(host_.master, clears, true);
  ASSERT_TRUE(LoopCollected(4 * TTY_BLOCK_SIZE));
  PostMessage(hWnd_, WM_COMMAND, kDisconnect, 0);
  EXPECT_TRUE(LoopUntil([&] { return !Connected(); }));
  flood.Stop();
}

// --- Load: every element decoded, in order ----------------------------------

TEST_F(NothingLost, AMegabyteOfLinesUnpacedIsDecodedWholeAndInOrder) {
  Start();
  const std::uint32_t from = fposwrite;
  std::mt19937 rng(20261222);
  std::vector<std::string> sent;
  std::string stream;
  while (stream.size() < kMegabyte) {
    sent.push_back(RandomPolyline(rng));
    stream += LineOf(sent.back());
  }
  HostWriter writer(host_.master, stream, false);
  ASSERT_TRUE(WaitCollected(stream.size(), kLongWaitMs));
  writer.Stop();
  EXPECT_TRUE(writer.Finished());
  const std::vector<std::string> got = RecordsFrom(from);
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_EQ(Fnv1a(got), Fnv1a(sent));
  EXPECT_EQ(inputFileUpToDate(), 1) << "everything replayed";
}

TEST_F(NothingLost, AfterAMegabyteOfRandomBytesTheLinesAfterTheNextLineEndDecode) {
  Start();
  DrawOtherDiagonal();
  std::mt19937 rng(7);
  std::string noise(kMegabyte, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  // Then a line end and the host's typical event.
  const std::string stream = noise + "\r" + kTypicalEvent;
  HostWriter writer(host_.master, stream, false);
  ASSERT_TRUE(PumpUntil(
      [&] {
        const std::string text = CollectedText();
        return writer.Finished() && text.size() >= sizeof kTypicalEvent &&
               text.compare(text.size() - (sizeof kTypicalEvent - 1), std::string::npos,
                            kTypicalEvent) == 0;
      },
      kLongWaitMs));
  writer.Stop();
  ExpectTypicalPictureOnly();
  const std::vector<std::string> last = RecordsFrom(fposrewind);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1], "\x20\x4a\x60\x54\x69\x4c\x66\x48");
}

// --- The host holding us with XOFF ------------------------------------------

TEST_F(NothingLost, HostHoldingXoffWhileTheOperatorTypes) {
  Start();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(host_.Write("\x13"));   // XOFF: we may not send
  PumpFor(100);
  // Enough keys to fill the pty and the transmit queue many times over.
  for (int i = 0; i < 200; ++i) {
    tlrx_test::KeyDown(hWnd_, 'A' + i % 26, std::string(1, static_cast<char>('a' + i % 26)));
    RunLoopOnce();
  }
  const long resident = ResidentKiB();
  for (int i = 0; i < 3000; ++i) {
    tlrx_test::KeyDown(hWnd_, 'A' + i % 26, std::string(1, static_cast<char>('a' + i % 26)));
    RunLoopOnce();
  }
  EXPECT_LT(ResidentKiB() - resident, 1024) << "memory stays flat";

  tlrx_test::PumpMessages();
  tlrx_test::StartRecordingMessages();
  tlrx_test::FireTimer(hWnd_, TTY_TIMER_ID);
  tlrx_test::PumpMessages();
  int timers = 0;
  for (const auto& d : tlrx_test::StopRecordingMessages())
    timers += d.hwnd == hWnd_ && d.message == WM_TIMER ? 1 : 0;
  EXPECT_EQ(timers, 1) << "the flash phase still flips";

  tlrx_test::KeyDown(hWnd_, VK_NEXT, "", true);
  EXPECT_TRUE(LoopUntil([&] { return !Connected(); })) << "Disconnect completes";
}

// --- The picture survives a resize ------------------------------------------

// About 13 KB of small updates (lines and inverts) after one clear: more
// than the old 10000-byte list held.
TEST_F(NothingLost, ManyUpdatesWithoutAClearSurviveAResize) {
  Start();
  tlrx_test::ResizeClient(hWnd_, 640, 480);
  tlrx_test::PumpMessages();
  std::mt19937 rng(13);
  std::string stream = kClear;
  std::size_t records = 3;
  while (records < 13 * 1024) {
    std::string r;
    if (rng() % 3 == 0) {
      r = "\x3a\x37";   // invert area: two corners, coordinates 0..255
      for (int i = 0; i < 4; ++i) {
        r += static_cast<char>(0x60 + rng() % 8);
        r += static_cast<char>(0x40 + rng() % 32);
      }
    } else {
      r = RandomPolyline(rng);
    }
    records += r.size() + 1;
    stream += LineOf(r);
  }
  HostWriter writer(host_.master, stream, false);
  ASSERT_TRUE(WaitCollected(stream.size(), kLongWaitMs));
  writer.Stop();
  tlrx_test::PumpMessages();
  const tlrx_test::SurfacePixels before = tlrx_test::PixelsOf(hWnd_);

  tlrx_test::ResizeClient(hWnd_, 641, 481);
  tlrx_test::PumpMessages();
  tlrx_test::ResizeClient(hWnd_, 640, 480);
  tlrx_test::PumpMessages();
  const tlrx_test::SurfacePixels after = tlrx_test::PixelsOf(hWnd_);
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  int differing = 0;
  for (std::size_t i = 0; i < after.pixels.size(); ++i)
    differing += after.pixels[i] != before.pixels[i];
  EXPECT_EQ(differing, 0);
}

// --- Windows and memory -------------------------------------------------------

// Resident memory under a sanitizer counts its quarantine of freed blocks,
// not what the program keeps.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMeansKept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMeansKept = false;
#else
constexpr bool kResidentMeansKept = true;
#endif
#else
constexpr bool kResidentMeansKept = true;
#endif

// The surface's largest side a test expects: the cap the platform documents.
constexpr int kSurfaceCap = 8192;

tlrx_test::SurfacePixels LcdPixels(HWND hWnd) { return tlrx_test::PixelsOf(hWnd); }

int DifferingPixels(const tlrx_test::SurfacePixels& a, const tlrx_test::SurfacePixels& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int differing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
  return differing;
}

TEST_F(NothingLost, MemoryGoesBackDownAfterAResizeStorm) {
  if (!kResidentMeansKept) GTEST_SKIP() << "resident memory is the sanitizer's here";
  Start();
  tlrx_test::ResizeClient(hWnd_, 640, 480);
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(sizeof kTypicalEvent - 1));
  // Warm up once, so what the first large paint sets up for good (font
  // caches, the text run cache) counts in the starting figure.
  tlrx_test::ResizeClient(hWnd_, 2600, 1900);
  tlrx_test::PumpMessages();
  tlrx_test::ResizeClient(hWnd_, 640, 480);
  tlrx_test::PumpMessages();
  const tlrx_test::SurfacePixels before = LcdPixels(hWnd_);
  const long start = ResidentKiB();
  std::mt19937 rng(500);
  for (int i = 0; i < 500; ++i) {
    tlrx_test::ResizeClient(hWnd_, 640 + static_cast<int>(rng() % 2000),
                            480 + static_cast<int>(rng() % 1400));
    tlrx_test::PumpMessages();
  }
  tlrx_test::ResizeClient(hWnd_, 640, 480);
  tlrx_test::PumpMessages();
  const long end = ResidentKiB();
  EXPECT_LE(end * 10, start * 12) << "resident " << start << " KiB before, " << end << " after";
  EXPECT_EQ(DifferingPixels(LcdPixels(hWnd_), before), 0) << "the picture is back at the old size";
}

// A window far larger than a surface may be, with memory short too: the
// program draws what fits, and the picture is whole again at the old size.
TEST_F(NothingLost, AHugeWindowIsNoCrashAndThePictureComesBack) {
  Start();
  tlrx_test::ResizeClient(hWnd_, 640, 480);
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(WaitCollected(sizeof kTypicalEvent - 1));
  tlrx_test::PumpMessages();
  const tlrx_test::SurfacePixels before = LcdPixels(hWnd_);
  ::testing::internal::CaptureStderr();
  tlrx_test::ResizeClient(hWnd_, 16383, 16383);
  tlrx_test::PumpMessages();
  tlrx_test::ResizeClient(hWnd_, 640, 480);
  tlrx_test::PumpMessages();
  tlrx_test::LimitSurfaceBytes(64u << 20);
  tlrx_test::ResizeClient(hWnd_, 16000, 12000);
  tlrx_test::PumpMessages();
  const std::size_t now = CollectedBytes();
  ASSERT_TRUE(host_.Write(kOtherDiagonal));
  ASSERT_TRUE(WaitCollected(now + sizeof kOtherDiagonal - 1));
  tlrx_test::PumpMessages();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("8192 x 8192"), std::string::npos) << said;
  EXPECT_NE(said.find("not enough memory"), std::string::npos) << said;
  const tlrx_test::SurfacePixels huge = tlrx_test::PixelsOf(hWnd_);
  EXPECT_LE(static_cast<std::size_t>(huge.width) * static_cast<std::size_t>(huge.height) * 4,
            64u << 20);
  EXPECT_LT(huge.width, kSurfaceCap);
  EXPECT_GT(huge.width, 0);
  tlrx_test::LimitSurfaceBytes(0);
  tlrx_test::ResizeClient(hWnd_, 640, 480);
  tlrx_test::PumpMessages();
  EXPECT_TRUE(BlackNear(MapLcd(10, 200), 1)) << "the line drawn while huge is there";
  EXPECT_TRUE(BlackNear(MapLcd(10, 20), 1)) << "and the one before it";
  EXPECT_GT(DifferingPixels(LcdPixels(hWnd_), before), 0);
}

}   // namespace
}   // namespace tty_test
