// The pseudo-terminal fixture: a temporary Windows directory with COM2
// mapped to a fresh pty slave, a hidden window to receive notifications,
// and the host side's helpers.
#include "tests/comm/pty_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/comm.h"
#include "platform/kernel.h"
#include "platform/messages.h"
#include "platform/serial/comm_other_users.h"
#include "platform/testing/testing.h"
#include "platform/windows.h"

namespace {

// Up to 500 rounds of 10 ms give about five seconds when nothing else happens; other events end a
// round early, so a busy loop uses up the limit sooner.
constexpr int kMaxRounds = 500;   // x kRoundMs: only a guard against hanging
constexpr int kRoundMs = 10;
constexpr int kQuietRounds = 5;
constexpr const char kClassName[] = "CommTestWindow";

LRESULT TestProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

}   // namespace

void CommTest::SetUp() {
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char tmpl[] = "/tmp/tlrx-comm-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  windir_ = root_ + "/windows";
  setenv("TLRX_WINDIR", windir_.c_str(), 1);
  ASSERT_TRUE(pty_.Open());
  // The slave's name is known only once the pair is open, so the mapping is written after Open.
  WritePorts({"COM2=" + pty_.slave});

  WNDCLASS wc{};
  wc.lpfnWndProc = TestProc;
  wc.lpszClassName = kClassName;
  RegisterClass(&wc);
  hwnd_ = CreateWindow(kClassName, "comm", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, 0, nullptr);
  ASSERT_NE(hwnd_, 0);
}

void CommTest::TearDown() {
  // Ports are closed while the master and the platform state still exist.
  for (int id : opened_) CloseComm(id);
  pty_.CloseMaster();
  tlrx_test::ResetPlatform();
  unsetenv("TLRX_WINDIR");
  // With an error code, remove_all reports a failure here instead of throwing out of the teardown.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

// Opening the stream truncates WIN.INI, so each call replaces the earlier mappings.
void CommTest::WritePorts(const std::vector<std::string>& lines) {
  std::filesystem::create_directories(windir_);
  std::ofstream f(windir_ + "/WIN.INI");
  f << "[ports]\n";
  for (const std::string& l : lines) f << l << "\n";
}

int CommTest::OpenAndSetUp(const char* name) {
  const int id = OpenComm(name, 4096, 4096);
  if (id < 0) return id;
  // The look for other programs on the device answers through the loop.
  PumpUntil([] { return !comm_looking_for_other_users(); });
  // Noted before the settings are tried, so TearDown closes the port even when SetCommState fails.
  opened_.push_back(id);
  DCB dcb{};
  GetCommState(id, &dcb);
  dcb.BaudRate = CBR_38400;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fOutxDsrFlow = dcb.fDtrflow = 0;
  dcb.fOutxCtsFlow = dcb.fRtsflow = 0;
  dcb.fOutX = dcb.fInX = 1;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.XonLim = dcb.XoffLim = 100;
  dcb.EvtChar = 0x0A;
  dcb.fBinary = dcb.fParity = 1;
  return SetCommState(&dcb) >= 0 ? id : IE_DEFAULT;
}

bool CommTest::PumpUntil(const std::function<bool()>& pred) {
  for (int i = 0; i < kMaxRounds; ++i) {
    if (pred()) return true;
    // Without a timer, WaitForMoreEvents could block for good when no event comes.
    QTimer::singleShot(kRoundMs, [] {});   // the wait below ends by this at the latest
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // One last look, since the final round may have made the condition true.
  return pred();
}

void CommTest::PumpSome() {
  for (int i = 0; i < kQuietRounds; ++i) {
    QTimer::singleShot(kRoundMs, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

std::vector<MSG> CommTest::TakeNotices() {
  std::vector<MSG> got;
  MSG m{};
  while (PeekMessage(&m, hwnd_, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_REMOVE)) got.push_back(m);
  return got;
}

// The predicate removes the message it finds; PumpUntil stops at the first success, so just one
// notice is taken.
bool CommTest::WaitNotice(MSG* msg) {
  return PumpUntil(
      [&] { return PeekMessage(msg, hwnd_, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_REMOVE) != 0; });
}

void CommTest::HostWrite(const std::string& bytes) {
  std::size_t done = 0;
  // A short or failed write keeps `done` at what went through, and the next round sends the rest;
  // pumping in between lets the port read and make room.
  ASSERT_TRUE(PumpUntil([&] {
    const ssize_t n = write(pty_.master, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    return done == bytes.size();
  }));
}

std::string CommTest::HostRead(std::size_t count) {
  std::string got;
  PumpUntil([&] {
    char buf[4096];
    // Takes all there is before comparing, so the result can be longer than `count`, or shorter
    // when the rounds run out.
    for (;;) {
      const ssize_t n = read(pty_.master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got.size() >= count;
  });
  return got;
}

UINT CommTest::InQueue(int id) {
  COMSTAT stat{};
  GetCommError(id, &stat);
  return stat.cbInQue;
}
