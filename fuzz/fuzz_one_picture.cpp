// One picture for the same bytes, whatever the reads: arbitrary received
// bytes are drawn by the running program (headless, on a pseudo-terminal)
// in one read, then again from the start-up state in reads cut where the
// input says, then after a resize and back, and the LCD with its margin
// must be the same pixels all three times.
//
// Input layout (at most 2 KB): byte 0 seeds the cut positions (its low
// three bits, plus one, are how many cuts: 1 to 8); the rest is the
// stream. The panel stays hidden (the metamorphic test draws with it too). No timer runs between the reads, so
// the flash phase is no part of the picture.
//
// Invariants: the three pictures are equal; nothing reads or writes outside
// a buffer (the sanitizers).
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cgiin/cgi_state.h"
#include "input/input_file.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tools/testbed/pty_pair.h"
#include "tty/tty.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

namespace {

constexpr HINSTANCE kInstance = 1;
constexpr int kClientWidth = 400;   // small, so paints are quick
constexpr int kClientHeight = 300;
constexpr std::size_t kHeader = 1;
constexpr std::size_t kMaxInput = 2048;
constexpr unsigned kCutBits = 0x07;

HWND g_window = 0;
demo::PtyPair g_host;   // open for the whole run: the host never hangs up
std::string g_dir;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_one_picture: %s\n", what);
    std::abort();
  }
}

void removeDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

void startOnce() {
  tlrx_test::InitPlatform();
  char dir[] = "/tmp/tlrx-fuzz-picture-XXXXXX";
  check(mkdtemp(dir) != nullptr, "no temporary directory");
  g_dir = dir;
  std::atexit(removeDir);
  setenv("TLRX_WINDIR", dir, 1);
  check(g_host.Open(demo::PtySlave::Untouched), "no pty");
  std::ofstream(g_dir + "/WIN.INI") << "[ports]\r\nCOM2=" << g_host.slave << "\r\n";
  check(InitApplication(kInstance) != FALSE, "InitApplication");
  g_window = InitInstance(kInstance, SW_SHOWNORMAL);
  check(g_window != 0, "InitInstance");
  tlrx_test::ResizeClient(g_window, kClientWidth, kClientHeight);
  tlrx_test::PumpMessages();
  tlrx_test::TakeMessageBoxTexts();
}

// The picture's part of the program as at start-up, painted: the list
// starts with a clear of its own.
void restart() {
  cgi_restore_startup_state();
  forget_host_drawing();
  resetInputFile();
  ResetLineCollector();
  InvalidateRect(g_window, nullptr, TRUE);
  UpdateWindow(g_window);
}

void feed(const std::uint8_t* data, std::size_t size, const std::vector<std::size_t>& cuts) {
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : size;
    if (to > from)
      check(WriteTTYBlock(g_window, data + from, static_cast<int>(to - from)) != FALSE,
            "WriteTTYBlock");
    from = to;
  }
}

// The LCD with its margin, as a hash of its pixels.
std::uint64_t lcd() { return tlrx_test::PixelHash(g_window, lcdBoarderRect); }

// Cut positions from the header byte: a small generator, so that one byte
// of the input moves every cut.
std::vector<std::size_t> cutsFor(std::uint8_t seed, std::size_t size) {
  std::vector<std::size_t> cuts;
  if (size < 2) return cuts;
  std::uint32_t x = 2166136261u ^ seed;
  const unsigned n = (seed & kCutBits) + 1;
  for (unsigned i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    cuts.push_back(1 + (x >> 8) % (size - 1));
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader || size > kMaxInput) return 0;
  if (g_window == 0) startOnce();
  const std::uint8_t* stream = data + kHeader;
  const std::size_t length = size - kHeader;

  restart();
  feed(stream, length, {});
  const std::uint64_t whole = lcd();

  restart();
  feed(stream, length, cutsFor(data[0], length));
  check(lcd() == whole, "the same bytes in other reads drew another picture");

  tlrx_test::ResizeClient(g_window, kClientWidth * 2 / 3, kClientHeight * 2 / 3);
  UpdateWindow(g_window);
  tlrx_test::ResizeClient(g_window, kClientWidth, kClientHeight);
  UpdateWindow(g_window);
  check(lcd() == whole, "a resize and back changed the picture");
  return 0;
}

// The replay's end: the window closes the way the program's does (which
// frees the window's data) while Qt is still up, so that the leak check at
// exit sees only what the program really keeps.
extern "C" void TlrxFuzzEnd() {
  if (g_window != 0) DestroyWindow(g_window);
  g_window = 0;
}
