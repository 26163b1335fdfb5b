// The program headless, with COM2 mapped to a pseudo-terminal: a fresh
// Windows directory (WIN.INI, TLRX.INI) per test, start-up through
// InitApplication and InitInstance, and the queue pumped with the test
// hooks instead of WinMain's blocking loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tools/testbed/pty_pair.h"

namespace tty_test {

inline constexpr HINSTANCE kInstance = 1;
inline constexpr int kWaitMs = 5000;   // the longest any test waits for the program

// Every block handed to the line collector, in order (recorded by the
// receive path's observer, which SetUp installs).
std::vector<std::string>& CollectedBlocks();
std::string CollectedText();

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // WIN.INI [ports] line for `port` (replaces the file); "" maps nothing.
  void MapPort(int port, const std::string& device);
  // WIN.INI with these [ports] lines (replaces the file).
  void MapPorts(const std::vector<std::pair<int, std::string>>& ports);
  void WriteTlrxIni(const std::string& contents);
  // Start-up as WinMain does it, without the loop.
  HWND Start();
  // Runs the queue, and waits for outside events, until pred holds.
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs);
  // Runs the queue for about `ms` milliseconds.
  void PumpFor(int ms);
  std::string ReadHost(std::size_t want, int timeoutMs = kWaitMs);

  // Pixels of the main window (0x00RRGGBB).
  unsigned Pixel(int x, int y) const;
  // The window point of an LCD point, at the current scale.
  POINT MapLcd(int h, int v) const;
  // True when a pixel within `radius` of p is black.
  bool BlackNear(POINT p, int radius) const;

  bool Connected() const;
  UINT MenuState(UINT id) const;

  std::string windir_;
  demo::PtyPair host_;   // the host; its slave is held raw (RawHeld)
  HWND hWnd_ = 0;
};

}   // namespace tty_test
