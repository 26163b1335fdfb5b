// The remembered window: a saved place is taken at start-up, one that no
// screen shows is not, and the place is written on the way out to a file
// of its own, never to TLRX.INI.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/app/extras.h"

namespace tty_test {
namespace {

constexpr char kPlaceFile[] = "TLRXWND.INI";

class WindowPlace : public AppTest {
 protected:
  void SavePlace(int x, int y, int w, int h) {
    std::ofstream f(windir_ + "/" + kPlaceFile, std::ios::trunc);
    f << "[Window]\r\nX=" << x << "\r\nY=" << y << "\r\nWidth=" << w << "\r\nHeight=" << h
      << "\r\n";
  }
  int Saved(const char* key) { return GetPrivateProfileInt("Window", key, -1, kPlaceFile); }
  std::string FileText(const std::string& name) {
    std::ifstream f(windir_ + "/" + name);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

// The window opens where MoveWindow with the saved numbers puts it, and
// closing at once writes the same numbers back.
TEST_F(WindowPlace, SavedPlaceIsTakenAtStartUp) {
  SavePlace(40, 30, 500, 400);
  SetUpProgramExtras();
  Start();
  RECT opened{};
  GetWindowRect(hWnd_, &opened);
  EXPECT_EQ(opened.left, 40);
  EXPECT_EQ(opened.top, 30);
  MoveWindow(hWnd_, 40, 30, 500, 400, TRUE);
  RECT moved{};
  GetWindowRect(hWnd_, &moved);
  EXPECT_EQ(opened.right, moved.right);
  EXPECT_EQ(opened.bottom, moved.bottom);
  DestroyWindow(hWnd_);
  EXPECT_EQ(Saved("X"), 40);
  EXPECT_EQ(Saved("Y"), 30);
  EXPECT_EQ(Saved("Width"), 500);
  EXPECT_EQ(Saved("Height"), 400);
}

TEST_F(WindowPlace, PositionNoScreenShowsIsIgnored) {
  SavePlace(5000, -4000, 500, 400);
  SetUpProgramExtras();
  Start();
  RECT r{};
  GetWindowRect(hWnd_, &r);
  EXPECT_LT(r.left, 800);   // on the one offscreen screen
  EXPECT_GE(r.top, 0);
  DestroyWindow(hWnd_);
  EXPECT_EQ(Saved("Width"), 500);   // the size still fits a screen: it was taken
  EXPECT_LT(Saved("X"), 800);
}

TEST_F(WindowPlace, NonsenseSizeIsIgnored) {
  SavePlace(10, 10, 3, 99999);
  SetUpProgramExtras();
  Start();
  RECT r{};
  GetWindowRect(hWnd_, &r);
  EXPECT_GE(r.right - r.left, 100);
  EXPECT_LT(r.bottom - r.top, 99999);
}

TEST_F(WindowPlace, NumbersAtTheEndsOfTheRangeAreIgnored) {
  const int kEnds[][4] = {{INT_MAX, INT_MAX, 500, 400},
                          {INT_MIN, INT_MIN, 500, 400},
                          {10, 10, INT_MAX, INT_MAX},
                          {INT_MAX - 100, 10, 200, 200}};
  for (const auto& e : kEnds) {
    SavePlace(e[0], e[1], e[2], e[3]);
    SetUpProgramExtras();
    Start();
    RECT r{};
    GetWindowRect(hWnd_, &r);
    EXPECT_LT(r.left, 800) << e[0];
    EXPECT_GE(r.top, 0) << e[1];
    EXPECT_LT(r.right - r.left, 100000) << e[2];
    DestroyWindow(hWnd_);
    tlrx_test::PumpMessages();
    tlrx_test::ResetPlatform();
  }
}

TEST_F(WindowPlace, PlaceIsWrittenOnTheWayOutAndNotIntoTheSettings) {
  WriteTlrxIni("[Brenmark Tellurix]\r\nPort=2\r\n");
  SetUpProgramExtras();
  Start();
  MoveWindow(hWnd_, 60, 50, 520, 410, TRUE);
  tlrx_test::PumpMessages();
  DestroyWindow(hWnd_);
  tlrx_test::PumpMessages();
  EXPECT_EQ(Saved("X"), 60);
  EXPECT_EQ(Saved("Y"), 50);
  EXPECT_EQ(Saved("Width"), 520);
  EXPECT_EQ(Saved("Height"), 410);
  EXPECT_EQ(FileText("TLRX.INI"), "[Brenmark Tellurix]\r\nPort=2\r\n");
}

TEST_F(WindowPlace, NothingIsKeptWithoutTheProgramsExtras) {
  Start();
  DestroyWindow(hWnd_);
  tlrx_test::PumpMessages();
  EXPECT_EQ(FileText(kPlaceFile), "");
}

// A disk that takes no more bytes (a file size limit of 0 here: every write
// of a regular file fails, as on a full disk) fails the place's first write:
// said once, the file as it was, and the rest not tried.
TEST_F(WindowPlace, AFullDiskIsSaidOnceAndLeavesTheFileAsItWas) {
  SavePlace(40, 30, 500, 400);
  const std::string before = FileText(kPlaceFile);
  SetUpProgramExtras();
  Start();
  MoveWindow(hWnd_, 60, 50, 520, 410, TRUE);
  tlrx_test::PumpMessages();
  tlrx_test::TakeDiagnostics();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit none{0, saved.rlim_max};
  void (*const oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  DestroyWindow(hWnd_);
  tlrx_test::PumpMessages();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, oldHandler);
  const std::vector<std::string> said = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(std::string(kPlaceFile) + " ("), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("cannot be written: "), std::string::npos) << said[0];
  EXPECT_EQ(FileText(kPlaceFile), before);
}

}   // namespace
}   // namespace tty_test
