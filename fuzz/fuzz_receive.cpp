// Arbitrary received bytes through the whole receive path of the running
// program, headless: the serial port on a real pseudo-terminal and the
// receive loop that reads it, the line collector, the display list (laps
// of it included), the dispatcher, the renderer on a real surface
// (set_window, text, lamps and all) beside the panel of buttons, the paint
// each block forces, and a full rebuild after a rewind.
//
// Input layout: byte 0 picks the block size (1..256 times 8 bytes, so
// lines are cut across blocks in many ways); the rest is the stream. The
// stream's last part, up to one read's worth, is written by the host to the
// pty and read by the program's own receive loop (ProcessCOMMNotification,
// whose reads NextReadSize sizes); what comes before it is handed to the
// line collector block by block, as that loop would hand it. The display
// list holds INPUT_RING_MIN bytes plus the input's length modulo
// kRingSpread, so that inputs of a few kilobytes lap it and the replay
// after records were lost runs too. After the stream, a rewind and a
// repaint replay everything since the last clear (the panel's buttons too,
// on one input length in kPanelEvery), and a timer tick flips the lamps'
// flash phase.
//
// Invariants: nothing reads or writes outside a buffer (the sanitizers),
// the program reads everything the host wrote, every paint replays
// everything pending, and no GDI object or device context outlives the
// input. The Windows directory the target makes is removed at exit.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "cgiin/bundles.h"
#include "input/input_file.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tools/testbed/pty_pair.h"
#include "tty/tty.h"
#include "windraw/screen.h"

namespace {

constexpr HINSTANCE kInstance = 1;
constexpr int kClientWidth = 400;   // small, so paints are quick
constexpr int kClientHeight = 300;
constexpr std::size_t kBlockUnit = 8;
// The display list's size varies over this many bytes above its least.
constexpr std::uint32_t kRingSpread = 2048;
// Bytes the host writes to the pty at most: one read's worth, well within
// what the pty holds unread, so the write never waits for the program.
constexpr std::size_t kPortBytes = TTY_BLOCK_SIZE;
// The longest the program may take to read what the host wrote.
constexpr auto kReadWait = std::chrono::seconds(5);
constexpr int kPollMs = 1;
// The rebuild repaints the panel too on inputs whose length is 1 modulo this.
constexpr std::size_t kPanelEvery = 8;

HWND g_window = 0;
demo::PtyPair g_host;    // open for the whole run: the host never hangs up
int g_slaveWatch = -1;   // the pty's slave, opened here only to see what waits unread
int g_gdiObjects = 0;
std::string g_windir;
std::size_t g_received = 0;   // bytes the receive path handed to the collector

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_receive: %s\n", what);
    std::abort();
  }
}

void removeWindir() {
  std::error_code ec;
  std::filesystem::remove_all(g_windir, ec);
}

void countReceived(const unsigned char*, int nLength, BOOL fPainted) {
  if (!fPainted && nLength > 0) g_received += static_cast<std::size_t>(nLength);
}

// A Windows directory whose WIN.INI maps COM2 to a fresh pty slave, so the
// program connects at start-up, and whose TLRX.INI shows the panel.
void makeWindir() {
  char dir[] = "/tmp/tlrx-fuzz-XXXXXX";
  check(mkdtemp(dir) != nullptr, "no temporary directory");
  g_windir = dir;
  std::atexit(removeWindir);
  setenv("TLRX_WINDIR", dir, 1);
  check(g_host.Open(demo::PtySlave::Untouched), "no pty");
  std::ofstream(g_windir + "/WIN.INI") << "[ports]\r\nCOM2=" << g_host.slave << "\r\n";
  std::ofstream(g_windir + "/" + gszIniFileName) << "[" << gszAppName << "]\r\n"
                                                 << gszIniButtons << "=1\r\n";
}

void startOnce() {
  tlrx_test::InitPlatform();
  makeWindir();
  check(InitApplication(kInstance) != FALSE, "InitApplication");
  g_window = InitInstance(kInstance, SW_SHOWNORMAL);
  check(g_window != 0, "InitInstance");
  tlrx_test::ResizeClient(g_window, kClientWidth, kClientHeight);
  tlrx_test::PumpMessages();
  tlrx_test::TakeMessageBoxTexts();
  g_slaveWatch = open(g_host.slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  check(g_slaveWatch >= 0, "the pty's slave cannot be watched");
  lpfnTTYBlockObserver = countReceived;
  g_gdiObjects = tlrx_test::LiveGdiObjects();
}

// The whole client, the panel's buttons with it, or the LCD alone.
void paint(const RECT* area = nullptr) {
  InvalidateRect(g_window, area, TRUE);
  UpdateWindow(g_window);
}

// Runs the queue with the flash timer due. The receive loop reads on while
// no other message waits, and the due timer is one: it ends the loop once
// the port is read out instead of at the timer's real period. (A
// notification the port posted meanwhile comes before the timer.)
void pumpWithTimerDue() {
  tlrx_test::FireTimer(g_window, TTY_TIMER_ID);
  tlrx_test::PumpMessages();
}

// Bytes waiting unread at the slave: written by the host, not yet read.
int waitingAtSlave() {
  int n = 0;
  return ioctl(g_slaveWatch, FIONREAD, &n) == 0 ? n : 0;
}

// The bytes of these the line passes on to the reader: with XON/XOFF flow
// control on output (the host's elements may set it), the driver keeps the
// start and stop characters for itself.
std::size_t passedOn(std::string_view bytes) {
  termios t{};
  if (tcgetattr(g_slaveWatch, &t) != 0 || (t.c_iflag & IXON) == 0) return bytes.size();
  std::size_t n = 0;
  for (const char c : bytes) {
    const auto b = static_cast<cc_t>(c);
    const bool flow = (b == t.c_cc[VSTART] || b == t.c_cc[VSTOP]) && b != _POSIX_VDISABLE;
    n += flow ? 0 : 1;
  }
  return n;
}

// The host writes the bytes; the program reads them through its port.
void receiveThroughPort(std::string_view bytes) {
  const std::size_t expected = passedOn(bytes);
  const std::size_t until = g_received + expected;
  check(g_host.Write(bytes), "the host cannot write");
  const auto deadline = std::chrono::steady_clock::now() + kReadWait;
  // All of them first at the slave, so that the receive loop meets them at
  // once (the pty hands them over a moment after the write).
  while (static_cast<std::size_t>(waitingAtSlave()) < expected) {
    check(std::chrono::steady_clock::now() < deadline, "the pty did not pass the host's bytes on");
    pollfd p{g_slaveWatch, POLLIN, 0};
    poll(&p, 1, kPollMs);
  }
  // The notification the port posts for them, handled at once: the port
  // itself rests until the next display frame after each read, which would
  // hold every input for a frame. The loop reads on while no other message
  // waits; a null one ends it once the port is read out (the timer would
  // flash the lamps at every read).
  PostMessage(g_window, WM_NULL, 0, 0);
  while (g_received < until) {
    check(std::chrono::steady_clock::now() < deadline,
          "the program did not read what the host sent");
    SendMessage(g_window, WM_COMMNOTIFY, 0, static_cast<LPARAM>(CN_RECEIVE));
  }
}

// What the program sent the host (key codes, replies) is read and dropped,
// so the pty never fills.
void drainHost() {
  char buf[4096];
  while (read(g_host.master, buf, sizeof buf) > 0) {
  }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (g_window == 0) startOnce();
  // Each input starts from the same state: an empty list of its size (its
  // clear, replayed by the first paint, cleans the LCD), no half line,
  // fresh bundles.
  inputRingBytes = INPUT_RING_MIN + static_cast<std::uint32_t>(size % kRingSpread);
  resetInputFile();
  ResetLineCollector();
  init_bundles();
  tcflow(g_slaveWatch, TCOON);   // the last input's host may have stopped the program's output

  if (size > 1) {
    const std::size_t block = (static_cast<std::size_t>(data[0]) + 1) * kBlockUnit;
    const std::size_t stream = size - 1;
    const std::size_t viaPort = stream / 2 < kPortBytes ? stream / 2 : kPortBytes;
    const std::size_t direct = size - viaPort;
    for (std::size_t at = 1; at < direct;) {
      std::size_t n = direct - at < block ? direct - at : block;
      if (n > static_cast<std::size_t>(TTY_BLOCK_SIZE)) n = TTY_BLOCK_SIZE;
      check(WriteTTYBlock(g_window, data + at, static_cast<int>(n)) != FALSE, "WriteTTYBlock");
      check(inputFileUpToDate() == 1, "the paint left records unreplayed");
      at += n;
    }
    if (viaPort > 0) {
      receiveThroughPort(std::string_view(reinterpret_cast<const char*>(data + direct), viaPort));
      check(inputFileUpToDate() == 1, "the paint left records unreplayed");
    }
  }
  // The rebuild a resize makes; on one input length in kPanelEvery over
  // the whole client, the panel's buttons with it, else over the LCD alone
  // (the buttons' drawing hardly depends on the input, and drawing all of
  // them cost as much as the rest of a typical input).
  rewindInputFile();
  paint(size % kPanelEvery == 1 ? nullptr : &lcdBoarderRect);
  check(inputFileUpToDate() == 1, "the rebuild left records unreplayed");
  pumpWithTimerDue();
  drainHost();
  check(tlrx_test::LiveDCs() == 0, "a device context outlived its paint");
  check(tlrx_test::LiveGdiObjects() == g_gdiObjects, "a GDI object leaked");
  return 0;
}

// The replay's end: the window closes the way the program's does (which
// frees the window's data) while Qt is still up, so that the leak check at
// exit sees only what the program really keeps.
extern "C" void TlrxFuzzEnd() {
  if (g_window != 0) DestroyWindow(g_window);
  g_window = 0;
}
