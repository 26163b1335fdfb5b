// One picture, proved by equivalence: generated element streams (every
// kind, well formed and not) and the receive fuzzer's seeds are each drawn
// in one read, in random splits, then after a resize and back, and by
// tellurix-render at the same client size; the LCD with its margin must be
// bit-identical every time. The panel is hidden for the first half of the
// streams and shown for the second. No timer runs between the reads: the
// flash phase is no part of the picture.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cgiin/cgi_state.h"
#include "input/input_file.h"
#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tests/tty/element_streams.h"
#include "tty/tty.h"
#include "windraw/panel.h"
#include "windraw/panel_state.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

extern unsigned char buildBuf[TTY_LINE_SIZE + 1];

namespace tty_test {
namespace {

constexpr unsigned kSeed = 20270104;   // fixed, and logged, so a failure can be replayed
constexpr int kStreams = 120;
constexpr int kMaxSplits = 8;
constexpr std::size_t kShortStream = 200;   // shorter streams are also fed a byte a read
constexpr int kRenderEvery = 4;             // every fourth stream is drawn by the render tool too
constexpr char kSeedDir[] = TEST_SOURCE_DIR "/fuzz/seeds/fuzz_receive";

using Pixels = std::vector<unsigned>;

class SamePicture : public AppTest {
 protected:
  // As the program is at start-up, for the picture: the interpreter, the
  // renderer's element state, the list and the half line.
  void Restart() {
    cgi_restore_startup_state();
    forget_host_drawing();
    resetInputFile();
    buildBuf[0] = 0;
  }
  // Each piece is one read: the collector paints at its end.
  void Feed(const std::string& stream, const std::vector<std::size_t>& cuts) {
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
      const std::size_t to = i < cuts.size() ? cuts[i] : stream.size();
      if (to > from)
        WriteTTYBlock(hWnd_, reinterpret_cast<const unsigned char*>(stream.data()) + from,
                      static_cast<int>(to - from));
      from = to;
    }
  }
  Pixels Lcd() const {
    const tlrx_test::SurfacePixels all = tlrx_test::PixelsOf(hWnd_);
    return Crop(all.pixels, all.width);
  }
  static Pixels Crop(const std::vector<unsigned>& pixels, int width) {
    Pixels out;
    for (int y = lcdBoarderRect.top; y < lcdBoarderRect.bottom; ++y)
      for (int x = lcdBoarderRect.left; x < lcdBoarderRect.right; ++x)
        out.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
    return out;
  }
  void ResizeAndBack() {
    RECT client{};
    GetClientRect(hWnd_, &client);
    tlrx_test::ResizeClient(hWnd_, client.right * 2 / 3, client.bottom * 2 / 3);
    UpdateWindow(hWnd_);
    tlrx_test::ResizeClient(hWnd_, client.right, client.bottom);
    UpdateWindow(hWnd_);
  }
  // The render tool's picture of the stream, at this window's client size.
  bool Rendered(const std::string& stream, Pixels* out) {
    RECT client{};
    GetClientRect(hWnd_, &client);
    const std::string in = windir_ + "/stream.txt", png = windir_ + "/stream.png";
    std::ofstream(in, std::ios::binary) << stream;
    const std::string size = std::to_string(client.right) + "x" + std::to_string(client.bottom);
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<const char*> argv = {RENDER_TOOL_PATH, "--size", size.c_str()};
      if (showButtons != 0) argv.push_back("--panel");
      argv.insert(argv.end(), {in.c_str(), png.c_str(), nullptr});
      execv(RENDER_TOOL_PATH, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit 1 is a stream with lines that do not decode: the picture is written.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return false;
    int w = 0, h = 0;
    std::vector<unsigned> pixels;
    if (!tlrx_test::ReadPicture(png, &w, &h, &pixels) || w != client.right || h != client.bottom)
      return false;
    *out = Crop(pixels, w);
    return true;
  }
};

// Random cut positions: at most kMaxSplits, in order, never at either end.
std::vector<std::size_t> RandomCuts(std::mt19937& r, std::size_t size) {
  std::vector<std::size_t> cuts;
  if (size < 2) return cuts;
  const int n = std::uniform_int_distribution<int>(1, kMaxSplits)(r);
  for (int i = 0; i < n; ++i)
    cuts.push_back(std::uniform_int_distribution<std::size_t>(1, size - 1)(r));
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

std::vector<std::size_t> EveryByte(std::size_t size) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < size; ++i) cuts.push_back(i);
  return cuts;
}

std::vector<std::string> SeedStreams() {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(kSeedDir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::ostringstream read;
    read << f.rdbuf();
    const std::string bytes = read.str();
    if (bytes.size() > 1) out.push_back(bytes.substr(1));   // byte 0 is the fuzzer's block size
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SamePicture, EveryWayOfFeedingAStreamGivesOnePicture) {
  std::printf("seed %u\n", kSeed);
  std::mt19937 random(kSeed);
  StreamCounts counts;
  std::vector<std::string> streams = SeedStreams();
  const std::size_t seeds = streams.size();
  for (int i = 0; i < kStreams; ++i)
    streams.push_back(
        MakeElementStream(random, std::uniform_int_distribution<int>(1, 60)(random), &counts));

  Start();
  long splitsCompared = 0, rendersCompared = 0;
  for (std::size_t n = 0; n < streams.size(); ++n) {
    if (n == streams.size() / 2) toggleShowButtons(hWnd_);   // the panel shown for the rest
    const std::string& s = streams[n];
    const std::string name = (n < seeds ? "seed " : "stream ") + std::to_string(n);
    Restart();
    Feed(s, {});
    const Pixels whole = Lcd();

    std::vector<std::vector<std::size_t>> ways = {RandomCuts(random, s.size()),
                                                  RandomCuts(random, s.size())};
    if (s.size() <= kShortStream) ways.push_back(EveryByte(s.size()));
    for (const auto& cuts : ways) {
      Restart();
      Feed(s, cuts);
      ASSERT_EQ(Lcd(), whole) << name << " fed in " << cuts.size() + 1 << " reads (seed " << kSeed
                              << ")";
      ++splitsCompared;
    }
    ResizeAndBack();
    ASSERT_EQ(Lcd(), whole) << name << " after a resize and back (seed " << kSeed << ")";

    if (n % kRenderEvery == 0) {
      Pixels rendered;
      ASSERT_TRUE(Rendered(s, &rendered)) << name;
      ASSERT_EQ(rendered, whole) << name << " drawn by tellurix-render (seed " << kSeed << ")";
      ++rendersCompared;
    }
  }
  std::printf("%zu streams (%zu seeds), %ld split feeds, %zu resizes, %ld renders compared\n",
              streams.size(), seeds, splitsCompared, streams.size(), rendersCompared);
  std::printf(
      "after the clear: %ld elements, %ld screen modes, %ld bundles, %ld clip windows, "
      "%ld continued texts, %ld malformed\n",
      counts.elements, counts.screenModes, counts.bundles, counts.clips, counts.continuations,
      counts.malformed);
}

}   // namespace
}   // namespace tty_test
