// Arbitrary received bytes through the whole receive path of the running
// program, headless: the line collector, the display list, the dispatcher,
// the renderer on a real surface (set_window, text, lamps and all), the
// paint each block forces, and a full rebuild after a rewind. The program
// is connected to a pseudo-terminal, as it would be to a host.
//
// Input layout: byte 0 picks the block size (1..256 times 8 bytes, so
// lines are cut across blocks in many ways); the rest is the stream. After
// the stream, a rewind and a repaint replay everything since the last
// clear, and a timer tick flips the lamps' flash phase.
//
// Invariants: nothing reads or writes outside a buffer (the sanitizers),
// every paint replays everything pending, and no GDI object or device
// context outlives the input.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cgiin/bundles.h"
#include "input/input_file.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "tools/pty_pair.h"
#include "tty/tty.h"

namespace {

constexpr HINSTANCE kInstance = 1;
constexpr int kClientWidth = 400;    // small, so paints are quick
constexpr int kClientHeight = 300;
constexpr std::size_t kBlockUnit = 8;

HWND g_window = 0;
demo::PtyPair g_host;   // open for the whole run: the host never hangs up
int g_gdiObjects = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_receive: %s\n", what);
    std::abort();
  }
}

// A Windows directory whose WIN.INI maps COM2 to a fresh pty slave, so the
// program connects at start-up.
void mapPortToPty() {
  char dir[] = "/tmp/tlrx-fuzz-XXXXXX";
  check(mkdtemp(dir) != nullptr, "no temporary directory");
  setenv("TLRX_WINDIR", dir, 1);
  check(g_host.Open(demo::PtySlave::Untouched), "no pty");
  std::ofstream ini(std::string(dir) + "/WIN.INI");
  ini << "[ports]\r\nCOM2=" << g_host.slave << "\r\n";
}

void startOnce() {
  tlrx_test::InitPlatform();
  mapPortToPty();
  check(InitApplication(kInstance) != FALSE, "InitApplication");
  g_window = InitInstance(kInstance, SW_SHOWNORMAL);
  check(g_window != 0, "InitInstance");
  tlrx_test::ResizeClient(g_window, kClientWidth, kClientHeight);
  tlrx_test::PumpMessages();
  tlrx_test::TakeMessageBoxTexts();
  g_gdiObjects = tlrx_test::LiveGdiObjects();
}

void paint() {
  InvalidateRect(g_window, nullptr, TRUE);
  UpdateWindow(g_window);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (g_window == 0) startOnce();
  // Each input starts from the same state: an empty list, no half line,
  // fresh bundles, a clean LCD.
  resetInputFile();
  ResetLineCollector();
  init_bundles();
  paint();

  if (size == 0) return 0;
  const std::size_t block = (static_cast<std::size_t>(data[0]) + 1) * kBlockUnit;
  for (std::size_t at = 1; at < size;) {
    std::size_t n = size - at < block ? size - at : block;
    if (n > static_cast<std::size_t>(TTY_BLOCK_SIZE)) n = TTY_BLOCK_SIZE;
    check(WriteTTYBlock(g_window, data + at, static_cast<int>(n)) != FALSE, "WriteTTYBlock");
    check(inputFileUpToDate() == 1, "the paint left records unreplayed");
    at += n;
  }
  rewindInputFile();
  paint();
  check(inputFileUpToDate() == 1, "the rebuild left records unreplayed");
  tlrx_test::FireTimer(g_window, TTY_TIMER_ID);
  tlrx_test::PumpMessages();
  check(tlrx_test::LiveDCs() == 0, "a device context outlived its paint");
  check(tlrx_test::LiveGdiObjects() == g_gdiObjects, "a GDI object leaked");
  return 0;
}
