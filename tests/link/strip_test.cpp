// The link-status strip: below the main window's client area and outside
// it (the client keeps its size), following the link through its states,
// and never sending a message of its own to a window procedure.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/comm.h"
#include "platform/internal.h"
#include "platform/link_status.h"
#include "platform/messages.h"
#include "platform/status_strip.h"
#include "platform/testing.h"
#include "platform/windows.h"
#include "tests/comm/pty_fixture.h"

namespace {

constexpr int kReceiveThreshold = 2000;

class StripTest : public CommTest {
 protected:
  // A main window as the program makes it: default position and size.
  static HWND MainWindow() {
    return CreateWindow("CommTestWindow", "main", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 0, nullptr);
  }
  static RECT Client(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
  }
  static std::string Shown(HWND h) {
    const PlatformWindow* w = platform_window(h);
    if (w == nullptr || w->statusStrip == nullptr) return "(no strip)";
    const QLabel* label = w->statusStrip->findChild<QLabel*>();
    return label != nullptr ? label->text().toStdString() : "(no label)";
  }
};

TEST_F(StripTest, LiesBelowTheClientAreaWhichKeepsItsSize) {
  const HWND plain = MainWindow();
  ASSERT_NE(plain, 0);
  const RECT without = Client(plain);
  DestroyWindow(plain);

  ShowLinkStatusStrip();
  const HWND main = MainWindow();
  ASSERT_NE(main, 0);
  const HWND other = MainWindow();   // only the first one gets it
  ShowWindow(main, SW_SHOWNORMAL);
  tlrx_test::PumpMessages();

  const RECT with = Client(main);
  EXPECT_EQ(with.right, without.right);
  EXPECT_EQ(with.bottom, without.bottom);
  const PlatformWindow* w = platform_window(main);
  ASSERT_NE(w->statusStrip, nullptr);
  EXPECT_EQ(platform_window(other)->statusStrip, nullptr);
  EXPECT_TRUE(w->statusStrip->isVisible());
  EXPECT_GT(w->statusStrip->height(), 0);
  // Just under the client widget, over the frame's whole width.
  EXPECT_EQ(w->statusStrip->geometry().top(), w->client->geometry().bottom() + 1);
  EXPECT_EQ(w->statusStrip->geometry().bottom(), w->frame->height() - 1);
  EXPECT_EQ(w->statusStrip->width(), w->frame->width());

  // A user's resize still gives the client exactly what was asked for.
  tlrx_test::ResizeClient(main, 500, 300);
  tlrx_test::PumpMessages();
  EXPECT_EQ(Client(main).right, 500);
  EXPECT_EQ(Client(main).bottom, 300);
  EXPECT_EQ(w->statusStrip->geometry().top(), w->client->geometry().bottom() + 1);
}

// How the port is named, and what the strip says once its device is gone.
struct GoneRow {
  const char* label;
  bool throughLink;      // COM2 maps to a symbolic link to the terminal
  LinkState state;
  const char* words;
};
constexpr GoneRow kGoneRows[] = {
    {"Link", true, LinkState::Waiting, "device gone, waiting for it to come back"},
    {"OwnNode", false, LinkState::Gone, "device gone for good: Disconnect, then Connect"},
};

class StripGone : public StripTest, public ::testing::WithParamInterface<GoneRow> {};

TEST_P(StripGone, FollowsTheLinkWithoutAMessageToAnyWindowProcedure) {
  const GoneRow& row = GetParam();
  std::string device = pty_.slave;
  if (row.throughLink) {
    device = root_ + "/com2";
    std::filesystem::create_symlink(pty_.slave, device);
    WritePorts({"COM2=" + device});
  }
  ShowLinkStatusStrip();
  const HWND main = MainWindow();
  ASSERT_NE(main, 0);
  ShowWindow(main, SW_SHOWNORMAL);
  tlrx_test::PumpMessages();
  EXPECT_EQ(Shown(main), "not connected");

  tlrx_test::StartRecordingMessages();
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  const std::string port = "COM2 \u2192 " + device;
  EXPECT_EQ(Shown(main), port + "   connected   38400 8N1 XON/XOFF");
  EXPECT_EQ(Shown(main), link_status_text());

  // The device goes (its link first, as udev takes a by-id link away): the
  // notification goes to the port's own window only.
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  if (row.throughLink) std::filesystem::remove(device);
  pty_.CloseMaster();
  ASSERT_TRUE(PumpUntil([&] { return link_status_state() == row.state; }));
  const std::string gone = Shown(main);
  EXPECT_EQ(gone.rfind(port + "   " + row.words + "   38400 8N1 XON/XOFF   last error: ", 0), 0u)
      << gone;
  EXPECT_EQ(gone.substr(gone.size() - 12), " device gone") << gone;

  EnableCommNotification(id, 0, -1, -1);
  CloseComm(id);
  opened_.clear();
  EXPECT_EQ(Shown(main).rfind(port + "   not connected   last error: ", 0), 0u) << Shown(main);
  tlrx_test::PumpMessages();
  for (const tlrx_test::Delivered& d : tlrx_test::StopRecordingMessages()) {
    EXPECT_NE(d.hwnd, main) << "message 0x" << std::hex << d.message;
    if (d.hwnd == hwnd_) {
      EXPECT_EQ(d.message, WM_COMMNOTIFY) << std::hex << d.message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, StripGone, ::testing::ValuesIn(kGoneRows),
                         [](const ::testing::TestParamInfo<GoneRow>& i) {
                           return std::string(i.param.label);
                         });

// A network port whose server went: the strip says when it calls next and
// how many tries failed, then "connected" once it is back.
struct RetryRow {
  int failed;
  int nextMs;   // 0: a try is under way
  const char* words;
};
constexpr RetryRow kRetryRows[] = {
    {0, 500, "server gone, calling it again in 0.5 s"},
    {0, 0, "server gone, calling it now"},
    {1, 1000, "server gone, calling it again in 1 s (1 try failed)"},
    {4, 8000, "server gone, calling it again in 8 s (4 tries failed)"},
    {5, 0, "server gone, calling it now (5 tries failed)"},
};

TEST_F(StripTest, ANetworkPortCallingItsServerSaysWhenItCallsNext) {
  const std::string port = "COM5 \u2192 tcp:lab-pc:3001";
  link_status_opened(5, "tcp:lab-pc:3001");
  link_status_gone(5, true);
  EXPECT_EQ(link_status_text(), port + "   device gone, waiting for it to come back");
  for (const RetryRow& row : kRetryRows) {
    link_status_retrying(5, row.failed, row.nextMs);
    EXPECT_EQ(link_status_text(), port + "   " + row.words);
    EXPECT_EQ(link_status_state(), LinkState::Waiting);
  }
  link_status_retrying(4, 1, 1000);   // another port's: ignored
  EXPECT_EQ(link_status_text(), port + "   " + kRetryRows[std::size(kRetryRows) - 1].words);
  link_status_back(5);
  EXPECT_EQ(link_status_text(), port + "   connected");
  link_status_retrying(5, 1, 1000);   // only while gone
  EXPECT_EQ(link_status_text(), port + "   connected");
}

TEST_F(StripTest, AFailedOpenShowsTheReason) {
  ShowLinkStatusStrip();
  const HWND main = MainWindow();
  ASSERT_NE(main, 0);
  WritePorts({"COM2=/dev/null"});
  EXPECT_LT(OpenComm("COM2", 4096, 4096), 0);
  EXPECT_EQ(Shown(main), "COM2 \u2192 /dev/null   not connected: not a terminal device (a "
                         "character device that is not a terminal); map COM2 to a serial device "
                         "in [ports] of WIN.INI (" + windir_ + "/WIN.INI)");
}

}  // namespace
