// A pseudo-terminal pair standing in for the host: the test holds the
// master side, and COM2 is mapped to the slave in a WIN.INI of a temporary
// Windows directory. Helpers drive Qt's event loop (where the port's
// watches run) without any timed assertion: every wait is for a condition,
// with a generous round limit only so that a failure cannot hang.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tools/testbed/pty_pair.h"

using demo::PtyPair;   // the slave is left to the port under test

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes lines into WIN.INI: "[ports]" followed by these.
  void WritePorts(const std::vector<std::string>& lines);
  // Opens COM2 and programs it as the system does (38400 8N1, XON/XOFF),
  // once the look for other programs on the device has answered.
  int OpenAndSetUp(const char* name = "COM2");

  // Runs Qt's event loop a little at a time until pred() holds; false when
  // it never did within the round limit.
  static bool PumpUntil(const std::function<bool()>& pred);
  // Lets the event loop run a few rounds (for "nothing happens" checks).
  static void PumpSome();

  // WM_COMMNOTIFY messages waiting for the test window, taken off the queue.
  std::vector<MSG> TakeNotices();
  // Waits for one WM_COMMNOTIFY and takes it; false when none came.
  bool WaitNotice(MSG* msg);

  // The host's side.
  void HostWrite(const std::string& bytes);
  // Reads what the host has received until `count` bytes (pumping the event
  // loop so the port's queue drains); returns what it got.
  std::string HostRead(std::size_t count);
  // Bytes waiting to be read at the port.
  static UINT InQueue(int id);

  std::string root_;
  std::string windir_;
  PtyPair pty_;
  HWND hwnd_ = 0;
  std::vector<int> opened_;
};
