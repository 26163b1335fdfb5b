// The headless program fixture and the recording observer of the line
// collector.
#include "tests/tty/app_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "input/input_file.h"
#include "platform/testing/testing.h"
#include "tty/tty.h"
#include "windraw/panel_state.h"
#include "windraw/screen.h"

namespace tty_test {

namespace {

// Every block the receive path hands to the collector is recorded before
// the collector takes it.
void RecordBlock(const unsigned char* lpBlock, int nLength, BOOL fPainted) {
  // Blocks flagged as painted are skipped, as are null and empty ones. The string is built from
  // pointer and length, so a NUL byte inside a block is kept.
  if (!fPainted && lpBlock != nullptr && nLength > 0)
    CollectedBlocks().emplace_back(reinterpret_cast<const char*>(lpBlock),
                                   static_cast<std::size_t>(nLength));
}

}   // namespace

// The list is one static shared by the tests of a process, so SetUp has to clear it.
std::vector<std::string>& CollectedBlocks() {
  static std::vector<std::string> blocks;
  return blocks;
}

// Joins the blocks in arrival order, so a test needn't care where the reads happened to split the
// data.
std::string CollectedText() {
  std::string all;
  for (const std::string& b : CollectedBlocks()) all += b;
  return all;
}

// Program globals outlive a test and are put back here. The directory, the variable naming it and
// the COM2 mapping must be in place before a test calls Start.
void AppTest::SetUp() {
  tlrx_test::ResetPlatform();
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char dir[] = "/tmp/tlrx-tty-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  windir_ = dir;
  setenv("TLRX_WINDIR", windir_.c_str(), 1);
  ASSERT_TRUE(host_.Open(demo::PtySlave::RawHeld));
  MapPort(2, host_.slave);
  resetInputFile();
  buildBuf[0] = 0;
  showButtons = 0;
  myWindow = 0;
  CollectedBlocks().clear();
  lpfnTTYBlockObserver = RecordBlock;
  tlrx_test::TakeMessageBoxTexts();
}

// Runs even when SetUp failed early, hence the check for a zero handle. The window goes first and
// the queue is drained while the host and directory still exist. The error_code overload keeps a
// failed removal from throwing.
void AppTest::TearDown() {
  if (hWnd_ != 0 && IsWindow(hWnd_)) DestroyWindow(hWnd_);
  tlrx_test::PumpMessages();
  tlrx_test::ResetPlatform();
  lpfnTTYBlockObserver = nullptr;
  host_.Close();
  std::error_code ec;
  std::filesystem::remove_all(windir_, ec);
  unsetenv("TLRX_WINDIR");
}

void AppTest::MapPort(int port, const std::string& device) {
  if (device.empty()) {
    MapPorts({});
  } else {
    MapPorts({{port, device}});
  }
}

void AppTest::MapPorts(const std::vector<std::pair<int, std::string>>& ports) {
  std::ofstream ini(windir_ + "/WIN.INI", std::ios::trunc);
  ini << "[windows]\r\nload=\r\n[ports]\r\n";
  for (const auto& [port, device] : ports) ini << "COM" << port << "=" << device << "\r\n";
}

void AppTest::WriteTlrxIni(const std::string& contents) {
  std::ofstream ini(windir_ + "/TLRX.INI", std::ios::trunc);
  ini << contents;
}

// EXPECT is used because ASSERT macros can't return from a function that has a value.
HWND AppTest::Start() {
  EXPECT_TRUE(InitApplication(kInstance));
  hWnd_ = InitInstance(kInstance, SW_SHOWNORMAL);
  EXPECT_NE(hWnd_, 0);
  tlrx_test::PumpMessages();
  return hWnd_;
}

// The predicate is tested after pumping and before the deadline, so even a timeout of 0 gives it
// one chance.
bool AppTest::PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    tlrx_test::PumpMessages();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MSG msg{};
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);   // waits for the next outside event
  }
}

void AppTest::PumpFor(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The predicate itself ends the wait; the larger timeout is only a backstop.
  PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms + kWaitMs);
}

std::string AppTest::ReadHost(std::size_t want, int timeoutMs) {
  // The callback keeps the program's queue running, so it can send while the host side waits.
  return host_.Read(want, timeoutMs, [] {
    tlrx_test::PumpMessages();
    MSG msg{};
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
  });
}

unsigned AppTest::Pixel(int x, int y) const { return tlrx_test::PixelAt(hWnd_, x, y); }

POINT AppTest::MapLcd(int h, int v) const {
  // The coordinates become unsigned 16-bit values, so h and v must not be negative.
  const CGI_Point lcd{static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(v)};
  POINT p{};
  translatePoint(&lcd, &p);
  return p;
}

// Searches a square, not a circle: radius 1 looks at 9 pixels.
bool AppTest::BlackNear(POINT p, int radius) const {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (Pixel(p.x + dx, p.y + dy) == 0) return true;
  return false;
}

bool AppTest::Connected() const {
  const NPTTYINFO np = GetTTYInfo(hWnd_);
  return np != nullptr && np->fConnected != 0;
}

UINT AppTest::MenuState(UINT id) const { return GetMenuState(GetMenu(hWnd_), id, MF_BYCOMMAND); }

}   // namespace tty_test
