// The link-status strip: below the main window's client area and outside
// it (the client keeps its size), following the link through its states,
// and never sending a message of its own to a window procedure.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/comm.h"
#include "platform/messages.h"
#include "platform/serial/link_status.h"
#include "platform/status_strip.h"
#include "platform/testing/testing.h"
#include "platform/window/window_shared.h"
#include "platform/windows.h"
#include "tests/comm/pty_fixture.h"

namespace {

constexpr int kReceiveThreshold = 2000;

class StripTest : public CommTest {
 protected:
  // A main window as the program makes it: default position and size.
  static HWND MainWindow() {
    return CreateWindow("CommTestWindow", "main", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 0, nullptr);
  }
  static RECT Client(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
  }
  static const QLabel* Label(HWND h) {
    const PlatformWindow* w = platform_window(h);
    return w != nullptr && w->statusStrip != nullptr ? w->statusStrip->findChild<QLabel*>()
                                                     : nullptr;
  }
  // The text the strip gives to read: in the label, or whole in its
  // tooltip when the label's width shortens it.
  static std::string Shown(HWND h) {
    const QLabel* label = Label(h);
    if (label == nullptr) return "(no strip or label)";
    return (label->toolTip().isEmpty() ? label->text() : label->toolTip()).toStdString();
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
  bool throughLink;   // COM2 maps to a symbolic link to the terminal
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

TEST_F(StripTest, AFailedOpenShowsTheReason) {
  ShowLinkStatusStrip();
  const HWND main = MainWindow();
  ASSERT_NE(main, 0);
  WritePorts({"COM2=/dev/null"});
  EXPECT_LT(OpenComm("COM2", 4096, 4096), 0);
  EXPECT_EQ(Shown(main),
            "COM2 \u2192 /dev/null   not connected: not a terminal device (a "
            "character device that is not a terminal); map COM2 to a serial device "
            "in [ports] of WIN.INI (" +
                windir_ + "/WIN.INI)");
}

// A text wider than the window is shortened to the label's width with
// "…" at its end, never cut at the window's edge, and the tooltip holds it
// whole; a window wide enough shows it whole, without a tooltip.
TEST_F(StripTest, ATextTooLongForTheWindowEndsInAnEllipsisAndItsTooltipHoldsIt) {
  ShowLinkStatusStrip();
  const HWND main = MainWindow();
  ASSERT_NE(main, 0);
  ShowWindow(main, SW_SHOWNORMAL);
  // A port that is open on a long by-id name, then a diagnosis.
  const std::string byId = root_ + "/usb-FTDI_FT232R_USB_UART_A600ABCD-if00-port0";
  std::filesystem::create_symlink(pty_.slave, byId);
  struct TextRow {
    const char* what;
    std::function<void()> report;
  };
  const TextRow rows[] = {
      {"connected",
       [&] {
         WritePorts({"COM2=" + byId});
         ASSERT_GE(OpenAndSetUp(), 0);
         ASSERT_EQ(link_status_state(), LinkState::Connected);
       }},
      {"a diagnosis",
       [&] {
         for (int id : opened_) CloseComm(id);
         opened_.clear();
         WritePorts({"COM2=/dev/null"});
         ASSERT_LT(OpenComm("COM2", 4096, 4096), 0);
         ASSERT_EQ(link_status_state(), LinkState::NotConnected);
       }},
  };
  constexpr int kNarrow = 240;
  constexpr int kWide = 1600;
  for (const TextRow& row : rows) {
    SCOPED_TRACE(row.what);
    row.report();
    if (HasFatalFailure()) return;
    const QString whole = QString::fromStdString(link_status_text());
    const QLabel* label = Label(main);
    ASSERT_NE(label, nullptr);

    tlrx_test::ResizeClient(main, kNarrow, 100);
    tlrx_test::PumpMessages();
    const int room = label->contentsRect().width();
    ASSERT_GT(label->fontMetrics().horizontalAdvance(whole), room);   // too long to show whole
    const QString shown = label->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), room);
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(label->toolTip(), whole);

    tlrx_test::ResizeClient(main, kWide, 100);
    tlrx_test::PumpMessages();
    ASSERT_LE(label->fontMetrics().horizontalAdvance(whole), label->contentsRect().width());
    EXPECT_EQ(label->text(), whole);
    EXPECT_EQ(label->toolTip(), "");
  }
}

}   // namespace
