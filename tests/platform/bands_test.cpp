// Drawing held back and done band by band sets exactly the pixels drawing
// at once sets: a mix of fills, inversions, one-pixel and wide lines in
// every direction and text, over a surface of many bands, drawn through a
// one-rectangle clip (held back) and through a clip of several rectangles
// covering the same pixels (drawn at once). And whatever reads or copies
// the surface in the middle of a paint sees what was drawn before it. The
// drawing threads are as many as the processors the program may run on
// allow, none on one, with the same pixels.
#include <sched.h>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/processors.h"

#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// A few hundred operations, and more than the list holds (so one full
// list is drawn by the threads while the next is filled).
constexpr int kOps = 400;
constexpr int kManyOps = 40000;

int Below(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// Points may fall a little off the surface, so clipping at its edges counts too.
int Coord(std::mt19937& rng, int size) { return Below(rng, size + 60) - 30; }

void DrawMix(HDC hdc, unsigned seed, int ops) {
  std::mt19937 rng(seed);
  static const char* const kLabels[] = {"TRACK 1", "00:01:23:15", "Level -12 dB", "Menu"};
  LOGFONT lf = {};
  lf.lfHeight = -19;
  lf.lfPitchAndFamily = FF_ROMAN;
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ keptFont = SelectObject(hdc, font);
  SetBkColor(hdc, RGB(255, 255, 255));
  for (int i = 0; i < ops; ++i) {
    const COLORREF colour = RGB(Below(rng, 256), Below(rng, 256), Below(rng, 256));
    const int x = Coord(rng, kWidth), y = Coord(rng, kHeight);
    switch (Below(rng, 6)) {
      case 0: {
        const RECT r = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                        static_cast<std::int16_t>(x + Below(rng, 200)),
                        static_cast<std::int16_t>(y + Below(rng, 150))};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(hdc, &r, brush);
        DeleteObject(brush);
        break;
      }
      case 1: {
        const RECT r = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                        static_cast<std::int16_t>(x + Below(rng, 300)),
                        static_cast<std::int16_t>(y + Below(rng, 100))};
        InvertRect(hdc, &r);
        break;
      }
      case 2: {
        SetTextColor(hdc, colour);
        SetBkMode(hdc, Below(rng, 2) ? OPAQUE : TRANSPARENT);
        const char* label = kLabels[Below(rng, 4)];
        TextOut(hdc, x, y, label, static_cast<int>(std::strlen(label)));
        break;
      }
      default: {
        // Lines of one pixel and wider, any slope, either way round.
        HPEN pen = CreatePen(PS_SOLID, Below(rng, 3) == 0 ? 1 : 2 + Below(rng, 9), colour);
        HGDIOBJ kept = SelectObject(hdc, pen);
        MoveTo(hdc, x, y);
        LineTo(hdc, Coord(rng, kWidth), Coord(rng, kHeight));
        SelectObject(hdc, kept);
        DeleteObject(pen);
      }
    }
  }
  SelectObject(hdc, keptFont);
  DeleteObject(font);
}

class BandsTest : public PlatformTest {
 protected:
  // The surface after the mix, drawn through the whole surface as clip,
  // or through a clip of two rectangles that leaves out only the top-left
  // pixel.
  QImage DrawThrough(HWND h, bool severalRects, unsigned seed, int ops) {
    Paint(
        h, [](HDC) {}, /*erase=*/true);
    Handlers().paint = [&](HDC hdc, const PAINTSTRUCT&) { DrawMix(hdc, seed, ops); };
    if (severalRects) {
      const RECT top = {1, 0, kWidth, 1};
      const RECT rest = {0, 1, kWidth, kHeight};
      InvalidateRect(h, &top, FALSE);
      InvalidateRect(h, &rest, FALSE);
    } else {
      InvalidateRect(h, nullptr, FALSE);
    }
    PumpMessages();
    Handlers().paint = nullptr;
    QImage s = Surface(h);
    s.setPixel(0, 0, 0);   // the one pixel the second clip leaves out
    return s;
  }

  static int PixelsDiffering(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) differ += (a.pixel(x, y) != b.pixel(x, y)) ? 1 : 0;
    return differ;
  }
};

// The processors this process may run on, in order.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

bool AllowOnly(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Threads of this process that draw bands (they carry the name for top).
int BandThreads() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    n += name == "tlrx-bands" ? 1 : 0;
  }
  return n;
}

// Exit codes of the process that draws under a narrowed set.
constexpr int kPixelsDiffer = 100;
constexpr int kNotNarrowed = 101;

TEST_F(BandsTest, HeldBackDrawingSetsTheSamePixelsAsDrawingAtOnce) {
  HWND h = MakeWindow(kWidth, kHeight);
  struct Case {
    unsigned seed;
    int ops;
  };
  for (const Case c : {Case{1, kOps}, Case{2, kOps}, Case{3, kOps}, Case{4, kManyOps}}) {
    const unsigned seed = c.seed;
    const QImage atOnce = DrawThrough(h, true, seed, c.ops);
    const QImage heldBack = DrawThrough(h, false, seed, c.ops);
    ASSERT_EQ(atOnce.size(), heldBack.size());
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        differ += (atOnce.pixel(x, y) != heldBack.pixel(x, y)) ? 1 : 0;
    EXPECT_EQ(differ, 0) << "seed " << seed;
    // The mix drew something: most of the surface is no longer white.
    int white = 0;
    for (int y = 0; y < kHeight; y += 7)
      for (int x = 0; x < kWidth; x += 7)
        white += (heldBack.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    EXPECT_LT(white, (kWidth / 7) * (kHeight / 7) / 2) << "seed " << seed;
  }
}

TEST(BandHelpers, OneLessThanTheProcessorsAllowedOrTheMostWorthHaving) {
  struct Case {
    unsigned allowed, most, helpers;
  };
  for (const Case c : {Case{1, 8, 0}, Case{2, 8, 1}, Case{7, 8, 6}, Case{8, 8, 7}, Case{15, 8, 7},
                       Case{0, 8, 0}, Case{4, 1, 0}})
    EXPECT_EQ(platform_band_helpers(c.allowed, c.most), c.helpers) << c.allowed << " of " << c.most;
}

TEST(AllowedProcessors, AreTheCallingThreadsAffinitySet) {
  const std::vector<int> all = AllowedCpus();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(platform_allowed_processors(), all.size());
  // Narrowed on a thread of its own, so this one keeps its set.
  for (std::size_t take : {std::size_t{1}, std::size_t{2}}) {
    if (take > all.size()) continue;
    unsigned seen = 0;
    bool narrowed = false;
    std::thread([&] {
      narrowed = AllowOnly(
          std::vector<int>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(take)));
      seen = platform_allowed_processors();
    }).join();
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(seen, take);
  }
}

// The drawing threads start once in a process, so each set is tried in a
// process of its own (a fresh run of this test program): it narrows its
// set, draws the mix held back (on the threads, if any) and at once, and
// ends with the number of drawing threads it has.
TEST_F(BandsTest, DrawingThreadsFollowTheProcessorsTheProgramMayRunOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<int> all = AllowedCpus();
  ASSERT_FALSE(all.empty());
  struct Case {
    std::size_t cpus;
    int threads;   // beside the caller
  };
  const int most = 8;   // threads worth having, the caller among them
  const Case cases[] = {
      {1, 0}, {2, 1}, {all.size(), std::min<int>(static_cast<int>(all.size()), most) - 1}};
  for (const Case c : cases) {
    if (c.cpus > all.size()) continue;
    const std::vector<int> cpus(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.cpus));
    EXPECT_EXIT(
        {
          if (!AllowOnly(cpus)) std::_Exit(kNotNarrowed);
          HWND h = MakeWindow(kWidth, kHeight);
          const QImage atOnce = DrawThrough(h, true, 5, kManyOps);
          const QImage heldBack = DrawThrough(h, false, 5, kManyOps);
          std::_Exit(PixelsDiffering(atOnce, heldBack) != 0 ? kPixelsDiffer : BandThreads());
        },
        ::testing::ExitedWithCode(c.threads), "")
        << c.cpus << " processors";
  }
}

TEST_F(BandsTest, ReadersAndCopiesInAPaintSeeWhatWasDrawnBefore) {
  HWND h = MakeWindow(kWidth, kHeight);
  Paint(
      h, [](HDC) {}, /*erase=*/true);
  unsigned seenInPaint = 0;
  COLORREF copied = 0;
  Paint(h, [&](HDC hdc) {
    const RECT r = {10, 300, 60, 340};
    FillRect(hdc, &r, GetStockObject(BLACK_BRUSH));
    seenInPaint = PixelAt(h, 20, 310);
    // A copy within the surface reads the fill, and the inversion after it
    // applies over the copy.
    BitBlt(hdc, 100, 300, 50, 40, hdc, 10, 300, SRCCOPY);
    const RECT inv = {100, 300, 110, 310};
    InvertRect(hdc, &inv);
    copied = PixelAt(h, 120, 320);
  });
  EXPECT_EQ(seenInPaint, 0x000000u);
  EXPECT_EQ(copied, 0x000000u);
  EXPECT_EQ(PixelAt(h, 105, 305), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(h, 5, 5), 0xFFFFFFu);
}

}   // namespace
}   // namespace tlrx_test
