// The serial port while its device is gone and when it comes back, seen
// from the port's own calls: the order in which a device that is back is
// set up (raw, the program's settings, then DTR), settings given while it
// was gone, the ways a device's link comes back, a device back before the
// program read its loss, a device another program holds when it appears,
// and a pseudo-terminal named by its own node, which is never waited for.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/comm.h"
#include "platform/messages.h"
#include "platform/serial/comm_device.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"
#include "platform/testing/testing.h"
#include "tests/comm/pty_fixture.h"
#include "tests/link/holder.h"

namespace {

constexpr int kReceiveThreshold = 2000;
// Longer than the slowest check of the path, for "nothing happens" checks.
constexpr int kLongerThanACheckMs = 3 * kCommReattachPollMs;

// ---------------------------------------------------------------------------
// A device table that writes down what is done to the device: the settings
// each tcsetattr gives and each modem-line request. A pty has no modem
// lines; the table says the request worked, as a serial device would.
// ---------------------------------------------------------------------------
struct DeviceStep {
  enum Kind { kSettings, kRaiseDtr, kDropDtr } kind;
  speed_t speed = 0;      // kSettings: the output speed given
  bool xonXoff = false;   // kSettings: IXON given
};
std::vector<DeviceStep> g_steps;

int RecordingTcsetattr(int fd, int when, const termios* t) {
  g_steps.push_back({DeviceStep::kSettings, cfgetospeed(t), (t->c_iflag & IXON) != 0});
  return kTermiosDeviceOps.tcsetattr(fd, when, t);
}

int RecordingIoctl(int fd, unsigned long request, void* arg) {
  if (request == TIOCMBIS || request == TIOCMBIC) {
    if (*static_cast<int*>(arg) == TIOCM_DTR) {
      g_steps.push_back({request == TIOCMBIS ? DeviceStep::kRaiseDtr : DeviceStep::kDropDtr});
    }
    return 0;
  }
  return kTermiosDeviceOps.ioctl(fd, request, arg);
}

const CommDeviceOps kRecordingOps = [] {
  CommDeviceOps ops = kTermiosDeviceOps;
  ops.name = "recording";
  ops.tcsetattr = RecordingTcsetattr;
  ops.ioctl = RecordingIoctl;
  return ops;
}();

class PortReattach : public CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    link_ = root_ + "/com2";
    std::filesystem::create_symlink(pty_.slave, link_);
    WritePorts({"COM2=" + link_});
  }
  void TearDown() override {
    comm_set_device_ops_override(nullptr);
    CommTest::TearDown();
  }

  // The adapter is pulled: its link goes with it, as udev takes it away.
  void Pull() {
    std::filesystem::remove(link_);
    pty_.CloseMaster();
  }
  // A new device under the same name.
  bool Replug() {
    if (!pty_.Open()) return false;
    std::filesystem::create_symlink(pty_.slave, link_);
    return true;
  }
  static void PumpFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QTimer::singleShot(10, [] {});
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  static bool Back() {
    return PumpUntil([] { return link_status_state() == LinkState::Connected; });
  }
  termios HostSideSettings() const {
    termios t{};
    tcgetattr(pty_.master, &t);   // a pty's settings, read through its master
    return t;
  }

  std::string link_;
};

TEST_F(PortReattach, ADeviceThatIsBackGetsTheSettingsThenDtrAndPostsWaitingData) {
  comm_set_device_ops_override(&kRecordingOps);
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_EQ(EscapeCommFunction(id, SETDTR), 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  Pull();
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  char buf[16];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);   // as the receive handler does
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));

  // While it is gone, the program changes the speed: kept for its return.
  DCB dcb{};
  ASSERT_EQ(GetCommState(id, &dcb), 0);
  dcb.BaudRate = CBR_9600;
  ASSERT_EQ(SetCommState(&dcb), 0);
  g_steps.clear();

  ASSERT_TRUE(Replug());
  ASSERT_TRUE(Back()) << link_status_text();
  EXPECT_EQ(comm_port(id)->ops, &kRecordingOps);
  // Raw first (the open), then the program's settings, then DTR: in that
  // order and nothing after.
  ASSERT_GE(g_steps.size(), 3u);
  const DeviceStep& settings = g_steps[g_steps.size() - 2];
  EXPECT_EQ(settings.kind, DeviceStep::kSettings);
  EXPECT_EQ(settings.speed, static_cast<speed_t>(B9600));
  EXPECT_TRUE(settings.xonXoff);
  EXPECT_EQ(g_steps.back().kind, DeviceStep::kRaiseDtr);
  for (std::size_t i = 0; i + 2 < g_steps.size(); ++i) {
    EXPECT_EQ(g_steps[i].kind, DeviceStep::kSettings) << "step " << i;
  }
  const termios t = HostSideSettings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_NE(t.c_iflag & IXON, 0u);

  // The same port, and data waiting posts the notification as before.
  EXPECT_EQ(GetCommError(id, nullptr), 0);
  HostWrite("back\r");
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(id));
  EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "back\r");
}

TEST_F(PortReattach, ADtrTheProgramDroppedStaysDown) {
  comm_set_device_ops_override(&kRecordingOps);
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_EQ(EscapeCommFunction(id, SETDTR), 0);
  ASSERT_EQ(EscapeCommFunction(id, CLRDTR), 0);
  Pull();
  ASSERT_TRUE(PumpUntil([id] {
    char c;
    ReadComm(id, &c, 1);   // finds the hang-up
    return link_status_state() == LinkState::Waiting;
  }));
  g_steps.clear();
  ASSERT_TRUE(Replug());
  ASSERT_TRUE(Back());
  ASSERT_FALSE(g_steps.empty());
  for (const DeviceStep& s : g_steps) EXPECT_EQ(s.kind, DeviceStep::kSettings);
}

// The program may not have answered the loss's notice yet when the device
// is back: the device is watched all the same, so pulling it again is seen
// and waited for as the first time.
TEST_F(PortReattach, ADeviceBackBeforeTheLossWasReadIsWatchedForItsOwnLoss) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  constexpr int kLosses = 2;
  for (int loss = 1; loss <= kLosses; ++loss) {
    SCOPED_TRACE("loss " + std::to_string(loss));
    Pull();
    ASSERT_TRUE(PumpUntil([] { return link_status_state() == LinkState::Waiting; }))
        << link_status_text();
    ASSERT_TRUE(Replug());
    ASSERT_TRUE(Back()) << link_status_text();
  }
  // The program answers now: the losses it missed are one error word.
  const std::vector<MSG> notices = TakeNotices();
  ASSERT_FALSE(notices.empty());
  for (const MSG& m : notices) EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);
  char buf[16];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_EQ(GetCommError(id, nullptr), 0);
}

// The ways a device's link comes back. udev makes a /dev/serial/by-id link
// under a temporary name and renames it over the real one; a script may do
// the same (ln -sfT). An adapter re-plugged quickly can be back before the
// port has read the loss, so no event for the path comes after the watch.
struct LinkReturn {
  const char* name;
  bool renamedOver;     // made under a temporary name, then renamed
  bool beforeNoticed;   // back before the port has seen the loss
};

class PortReturn : public PortReattach, public ::testing::WithParamInterface<LinkReturn> {};

TEST_P(PortReturn, TheDeviceIsTakenUpAndItsDataReadAsBefore) {
  const LinkReturn& how = GetParam();
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  Pull();
  MSG m{};
  if (!how.beforeNoticed) {
    ASSERT_TRUE(WaitNotice(&m));
    ASSERT_EQ(link_status_state(), LinkState::Waiting);
  }
  // A new device, whose slave nobody holds open: only its master, here.
  ASSERT_TRUE(pty_.Open());
  const std::string made = how.renamedOver ? link_ + ".tmp" : link_;
  std::filesystem::create_symlink(pty_.slave, made);
  if (how.renamedOver) std::filesystem::rename(made, link_);
  struct stat st {};
  ASSERT_EQ(stat(pty_.slave.c_str(), &st), 0);
  // On the new device (the old one, held until the loss is seen, is another).
  ASSERT_TRUE(PumpUntil([id, &st] {
    const CommPort* p = comm_port(id);
    return comm_attached(p->state) && p->fd >= 0 && p->device == st.st_rdev;
  })) << link_status_text();
  EXPECT_EQ(link_status_state(), LinkState::Connected);
  EXPECT_EQ(comm_port(id)->pathWatchFd, -1);   // the watching is over
  EXPECT_EQ(comm_port(id)->pathPoll, nullptr);
  // Each loss is said once, then the line is clean.
  char buf[16];
  while (ReadComm(id, buf, sizeof buf) > 0) {
  }
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_EQ(GetCommError(id, nullptr), 0);
  TakeNotices();

  HostWrite("back\r");
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "back\r");
  ASSERT_EQ(WriteComm(id, "hi", 2), 2);
  EXPECT_EQ(HostRead(2), "hi");
}

INSTANTIATE_TEST_SUITE_P(Links, PortReturn,
                         ::testing::Values(LinkReturn{"MadeInPlace", false, false},
                                           LinkReturn{"RenamedOver", true, false},
                                           LinkReturn{"BackBeforeTheLossWasSeen", false, true},
                                           LinkReturn{"RenamedOverBeforeTheLossWasSeen", true,
                                                      true}),
                         [](const ::testing::TestParamInfo<LinkReturn>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(PortReattach, ADeviceAnotherProgramHoldsIsTakenOnlyOnceItLetsGo) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  Pull();
  ASSERT_TRUE(PumpUntil([id] {
    char c;
    ReadComm(id, &c, 1);   // finds the hang-up
    return link_status_state() == LinkState::Waiting;
  }));
  tlrx_test::TakeDiagnostics();

  ASSERT_TRUE(pty_.Open());
  DeviceHolder holder;
  ASSERT_TRUE(holder.Start(pty_.slave, false));
  std::filesystem::create_symlink(pty_.slave, link_);
  PumpFor(kLongerThanACheckMs);
  EXPECT_EQ(link_status_state(), LinkState::Waiting);
  const std::vector<std::string> lines = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(lines.size(), 1u);   // said once, however many checks
  EXPECT_EQ(lines[0], "COM2 (" + link_ + "): open in " + kHolderName + " (pid " +
                          std::to_string(holder.Pid()) +
                          "); the port takes the device once that program lets go of it");
  EXPECT_NE(link_status_text().find("the device is back, but open in"), std::string::npos)
      << link_status_text();

  holder.Stop();
  ASSERT_TRUE(Back()) << link_status_text();
  EXPECT_EQ(link_status_text().find("the device is back"), std::string::npos);
  ASSERT_EQ(WriteComm(id, "hi", 2), 2);
  EXPECT_EQ(HostRead(2), "hi");
}

// A pseudo-terminal named by its own node: once gone, its number goes to
// the next terminal anyone opens, which the port must never take.
TEST_F(CommTest, APseudoTerminalsOwnNodeIsNotWaitedFor) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  const std::string gonePath = pty_.slave;
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  tlrx_test::TakeDiagnostics();
  pty_.CloseMaster();
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(link_status_state(), LinkState::Gone);
  const std::vector<std::string> lines = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("COM2 (" + gonePath +
                               "): the device is gone; a pseudo-terminal's "
                               "number goes to the next terminal opened, so the port does not wait "
                               "for it",
                           0),
            0u)
      << lines[0];
  EXPECT_EQ(comm_port(id)->pathWatchFd, -1);
  EXPECT_EQ(comm_port(id)->pathPoll, nullptr);

  // Another terminal, very likely under the same number: left alone.
  PtyPair other;
  ASSERT_TRUE(other.Open());
  PumpSome();
  EXPECT_EQ(link_status_state(), LinkState::Gone);
  EXPECT_EQ(comm_port_state(id), PortState::GoneForGood);
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_EQ(GetCommError(id, nullptr), 0);
  const int fd = open(other.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << "the other terminal is not held";
  if (fd >= 0) close(fd);
  other.CloseMaster();
}

}   // namespace
