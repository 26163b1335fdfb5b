// A network port whose server goes away mid-session calls it again by
// itself, as a local port waits for its device: a real ser2net stopped and
// started again on the same TCP port, in both forms, carries data both
// ways again and (RFC 2217) gets the port's settings again; a server that
// never returns is called less and less often; a server that is back but
// refuses the settings leaves the port detached; a connection that is
// back before the program read the loss is watched for its own; a server
// that drops each connection at once is said to; Disconnect ends the
// calling at every step, with nothing left open and nothing run afterwards.
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

#include "platform/capture.h"
#include "platform/capture_format.h"
#include "platform/comm.h"
#include "platform/messages.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"
#include "platform/testing/testing.h"
#include "tests/comm/net_fixture.h"

namespace net_test {
namespace {

constexpr int kReceiveThreshold = 2000;
// Longer than the first wait before a try, for "nothing happens" checks.
constexpr int kLongerThanAWaitMs = 3 * kNetRetryFirstMs;

bool Says(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int Count(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (const std::string& l : lines) n += Says(l, part) ? 1 : 0;
  return n;
}

class NetReconnect : public NetTest, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    StartServer(GetParam().form);
  }

  // The server goes: the port reports one loss and waits, calling.
  void StopServerAndSeeTheLoss(int id) {
    TakeNotices();   // those for data read already
    server_.Stop();
    MSG msg{};
    ASSERT_TRUE(WaitNotice(&msg));
    EXPECT_EQ(LOWORD(msg.lParam), CN_RECEIVE);
    char buf[16];
    EXPECT_LE(ReadComm(id, buf, sizeof buf), 0);
    EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
    EXPECT_EQ(link_status_state(), LinkState::Waiting);
    EXPECT_TRUE(Says(link_status_text(), "server gone, calling it again")) << link_status_text();
  }

  void RestartServer() {
    std::string error;
    ASSERT_TRUE(server_.Restart(&error)) << error;
  }

  static bool Back() {
    return PumpLong([] { return link_status_state() == LinkState::Connected; });
  }
};

TEST_P(NetReconnect, ServerBackIsCalledAgainAndDataFlowsBothWays) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_EQ(EscapeCommFunction(id, SETDTR), 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  const std::string first = "$30$34\r";
  HostWrite(first);
  EXPECT_EQ(ReadPort(id, first.size()), first);

  for (int round = 0; round < 2; ++round) {   // twice: a port that is back can go again
    SCOPED_TRACE("round " + std::to_string(round));
    StopServerAndSeeTheLoss(id);
    EXPECT_EQ(WriteComm(id, "lost", 4), 0) << "dropped, as for a vanished device";
    MakeDeviceRaw();   // the device forgets the port's settings meanwhile
    RestartServer();
    ASSERT_TRUE(Back()) << link_status_text();
    EXPECT_GE(comm_port(id)->fd, 0);
    EXPECT_EQ(GetCommError(id, nullptr), 0) << "one loss, one error word";

    // The settings reach the server again (RFC 2217), or stay its own (raw).
    const termios t = DeviceSettings();
    EXPECT_EQ(cfgetospeed(&t), GetParam().lineSpeed);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF),
              GetParam().serverFlow ? static_cast<tcflag_t>(IXON | IXOFF) : 0u);

    // Waiting data is announced as before, and every byte travels intact.
    TakeNotices();
    const std::string in = AllBytesButFlowControl() + "$30$34\r";
    HostWrite(in);
    MSG msg{};
    ASSERT_TRUE(WaitNotice(&msg));
    EXPECT_EQ(LOWORD(msg.lParam), CN_RECEIVE);
    EXPECT_EQ(ReadPort(id, in.size()), in);
    const std::string out = AllBytesButFlowControl() + "\r";
    EXPECT_EQ(WriteComm(id, out.data(), static_cast<int>(out.size())),
              static_cast<int>(out.size()));
    EXPECT_EQ(HostRead(out.size()), out) << "nothing from the time it was gone";
    EXPECT_EQ(GetCommError(id, nullptr), 0);
  }
}

// A capture holds each loss as its error 1024 and each call that got the
// server back as an open of the same port line.
TEST_P(NetReconnect, EveryReconnectIsAnOpenRecordOfTheCapture) {
  const std::string path = ::testing::TempDir() + "reconnect_" + std::to_string(getpid()) + ".cap";
  ASSERT_TRUE(CaptureStart(path));
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  const std::string line = comm_port(id)->path;
  constexpr int kRounds = 2;
  for (int round = 0; round < kRounds; ++round) {
    StopServerAndSeeTheLoss(id);
    RestartServer();
    ASSERT_TRUE(Back()) << link_status_text();
  }
  CloseComm(id);
  CaptureStop();
  std::vector<platform_capture::Record> records;
  std::string error;
  ASSERT_TRUE(platform_capture::ReadCapture(path, &records, &error)) << error;
  std::remove(path.c_str());
  std::vector<std::string> port;
  for (const platform_capture::Record& r : records) {
    if (r.kind == platform_capture::Kind::Open) port.push_back("open " + r.bytes);
    if (r.kind == platform_capture::Kind::Close) port.push_back("close");
    if (r.kind == platform_capture::Kind::Error)
      port.push_back("error " + std::to_string(r.errorWord));
  }
  std::vector<std::string> want{"open " + line};
  for (int round = 0; round < kRounds; ++round) {
    want.push_back("error 1024");
    want.push_back("open " + line);
  }
  want.push_back("close");
  EXPECT_EQ(port, want);
}

// The server stops while the host streams: what arrived before the loss
// is exactly the start of what the host sent, and after the return the
// stream goes on with bytes of the host's, in order, then what it sends.
TEST_P(NetReconnect, AStreamCutByTheLossIsIntactUpToTheCutAndAfterTheReturn) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  std::string pattern;
  while (pattern.size() < 40000) pattern += AllBytesButFlowControl();
  constexpr std::size_t kHostChunk = 512;
  std::string got;
  std::size_t written = 0;
  bool stopped = false;
  auto readAll = [&](std::string* into) {
    char buf[2000];
    for (;;) {
      const int n = ReadComm(id, buf, sizeof buf);
      into->append(buf, static_cast<std::size_t>(n < 0 ? -n : n));
      if (n <= 0) return;
    }
  };
  ASSERT_TRUE(PumpLong([&] {
    if (!stopped && written < pattern.size()) {
      const ssize_t n = write(pty_.master, pattern.data() + written,
                              std::min(kHostChunk, pattern.size() - written));
      if (n > 0) written += static_cast<std::size_t>(n);
    }
    readAll(&got);
    if (!stopped && got.size() >= pattern.size() / 4) {
      server_.Stop();   // mid-stream
      stopped = true;
    }
    return stopped && link_status_state() == LinkState::Waiting;
  })) << got.size()
      << " bytes read";
  readAll(&got);
  ASSERT_GE(got.size(), pattern.size() / 4);
  EXPECT_TRUE(got == pattern.substr(0, got.size())) << "lost or mangled before the loss";
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));

  RestartServer();
  ASSERT_TRUE(Back()) << link_status_text();
  const std::string marker("\xff\x00 after the return\r", 20);
  HostWrite(marker);
  std::string after;
  ASSERT_TRUE(PumpLong([&] {
    readAll(&after);
    return after.size() >= marker.size() &&
           after.compare(after.size() - marker.size(), marker.size(), marker) == 0;
  })) << after.size()
      << " bytes read after the return";
  // Before the marker: bytes the host wrote while the server went, which
  // the pty kept, in their order.
  const std::string kept = after.substr(0, after.size() - marker.size());
  EXPECT_NE(pattern.find(kept, got.size()), std::string::npos) << kept.size() << " bytes kept";
  EXPECT_EQ(GetCommError(id, nullptr), 0);
}

TEST_P(NetReconnect, SettingsGivenWhileGoneAreTheOnesTheServerGets) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  StopServerAndSeeTheLoss(id);
  DCB dcb{};
  ASSERT_EQ(GetCommState(id, &dcb), 0);
  dcb.BaudRate = CBR_19200;
  dcb.StopBits = TWOSTOPBITS;
  ASSERT_EQ(SetCommState(&dcb), 0);
  RestartServer();
  ASSERT_TRUE(Back()) << link_status_text();
  const termios t = DeviceSettings();
  EXPECT_EQ(cfgetospeed(&t), GetParam().serverFlow ? B19200 : kServerSpeed);
  EXPECT_EQ(t.c_cflag & CSTOPB, GetParam().serverFlow ? static_cast<tcflag_t>(CSTOPB) : 0u);
  EXPECT_TRUE(Says(link_status_text(), "19200 8N2")) << link_status_text();
}

INSTANTIATE_TEST_SUITE_P(Forms, NetReconnect, ::testing::ValuesIn(kForms), FormName);

// Over raw TCP the flow control is ours, and it starts afresh with the
// connection: a stop the host sent before the server went holds nothing
// once it is back, and what it held went with the old connection.
using TcpReconnect = NetReconnect;

TEST_P(TcpReconnect, AStopFromBeforeTheLossHoldsNothing) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  HostWrite(std::string("A") + kXoff);
  EXPECT_EQ(ReadPort(id, 1), "A");
  EXPECT_EQ(WriteComm(id, "held", 4), 4);
  PumpSome();
  EXPECT_EQ(HostRead(0), "");
  StopServerAndSeeTheLoss(id);
  RestartServer();
  ASSERT_TRUE(Back()) << link_status_text();
  EXPECT_EQ(WriteComm(id, "free", 4), 4);
  EXPECT_EQ(HostRead(4), "free");
}

INSTANTIATE_TEST_SUITE_P(Raw, TcpReconnect, ::testing::Values(kForms[0]), FormName);

// A port mapped by a host name: each try looks it up off the program's
// thread ("localhost" may give ::1 before 127.0.0.1, where ser2net listens:
// the try goes on to the next address).
using NamedReconnect = NetReconnect;

TEST_P(NamedReconnect, ANamedServerIsLookedUpAgainOnEachTry) {
  WritePorts({"COM5=tcp:localhost:" + std::to_string(server_.port())});
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0) << "localhost does not resolve to 127.0.0.1 here";
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  StopServerAndSeeTheLoss(id);
  RestartServer();
  ASSERT_TRUE(Back()) << link_status_text();
  const std::string back("\xff\x00 back\r", 8);
  HostWrite(back);
  EXPECT_EQ(ReadPort(id, back.size()), back);
}

INSTANTIATE_TEST_SUITE_P(Raw, NamedReconnect, ::testing::Values(kForms[0]), FormName);

// ---------------------------------------------------------------------------
// Servers that stay away, refuse, or are left while the port calls
// ---------------------------------------------------------------------------
using NetReconnectFailure = NetTest;

// The wait the strip announces after each failed try, in order: it
// doubles from the first wait up to the longest and stays there.
const char* const kAnnouncedWaits[] = {
    "calling it again in 0.5 s",
    "calling it again in 1 s (1 try failed)",
    "calling it again in 2 s (2 tries failed)",
    "calling it again in 4 s (3 tries failed)",
    "calling it again in 8 s (4 tries failed)",
};

// A network port whose server went: the strip says when it calls next and
// how many tries failed (the words for each report, given while the loop
// stands still so the port's own reports cannot come between), then
// "connected" once it is back, and a report then changes nothing.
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

TEST_F(NetReconnectFailure, TheStripSaysWhenThePortCallsItsServerNext) {
  StartServer(demo::Ser2netForm::Raw);
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  const std::string port = "COM5 \u2192 " + comm_port(id)->path + "   ";
  ASSERT_EQ(link_status_text(), port + "connected   38400 8N1 XON/XOFF");
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  server_.Stop();
  ASSERT_TRUE(PumpLong([id] { return comm_port_state(id) == PortState::Reconnecting; }));
  for (const RetryRow& row : kRetryRows) {
    link_status_retrying(5, row.failed, row.nextMs);
    EXPECT_EQ(
        link_status_text().rfind(port + row.words + "   38400 8N1 XON/XOFF   last error: ", 0), 0u)
        << link_status_text();
    EXPECT_EQ(link_status_state(), LinkState::Waiting);
  }
  const std::string last = link_status_text();
  link_status_retrying(4, 1, 1000);   // another port's: ignored
  EXPECT_EQ(link_status_text(), last);
  std::string error;
  ASSERT_TRUE(server_.Restart(&error)) << error;
  ASSERT_TRUE(PumpLong([] { return link_status_state() == LinkState::Connected; }))
      << link_status_text();
  const std::string back = link_status_text();
  EXPECT_EQ(back.rfind(port + "connected   38400 8N1 XON/XOFF   last error: ", 0), 0u) << back;
  link_status_retrying(5, 1, 1000);   // only while it calls
  EXPECT_EQ(link_status_text(), back);
}

TEST_F(NetReconnectFailure, AServerThatNeverReturnsIsCalledLessAndLessOften) {
  StartServer(demo::Ser2netForm::Raw);
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  tlrx_test::TakeDiagnostics();
  server_.Stop();
  std::vector<std::string> announced;
  ASSERT_TRUE(PumpLong([&] {
    const std::string t = link_status_text();
    if (Says(t, "calling it again in") && (announced.empty() || announced.back() != t)) {
      announced.push_back(t);
    }
    return announced.size() == std::size(kAnnouncedWaits);
  })) << link_status_text();
  for (std::size_t i = 0; i < std::size(kAnnouncedWaits); ++i) {
    EXPECT_TRUE(Says(announced[i], kAnnouncedWaits[i])) << announced[i];
  }
  EXPECT_EQ(comm_net_reconnect_tries(id), 4);

  // No spin: over a wait longer than the first four waits together, at
  // most one try more.
  PumpFor(kNetRetryMostMs * 3 / 4);
  EXPECT_LE(comm_net_reconnect_tries(id), 5);
  EXPECT_EQ(link_status_state(), LinkState::Waiting);
  // Each reason said once, however often it recurs.
  const std::vector<std::string> said = tlrx_test::TakeDiagnostics();
  EXPECT_EQ(Count(said, "the server is gone"), 1);
  EXPECT_EQ(Count(said, "cannot connect"), 1);
  EXPECT_EQ(CloseComm(id), 0);
  opened_.clear();
}

// A server that is back but will not have the port: each way of failing
// leaves the port detached, said once however often it recurs, with the
// strip's warning where the server is there but refuses.
struct RefusalRow {
  const char* name;
  const char* prefix;   // "rfc2217:" or "tcp:"
  Manner first;         // the connection the port opens on
  Manner onReturn;
  const char* said;      // in the diagnostic line
  const char* warning;   // in the strip, null for none
};
const RefusalRow kRefusals[] = {
    {"Refused", "rfc2217:", Manner::Confirms, Manner::RefusesXonXoff,
     "the server is back, but it refused the line settings",
     "the server is back, but it refused the line settings"},
    {"Unconfirmed", "rfc2217:", Manner::Confirms, Manner::AgreesOnly,
     "the server is back, but it does not confirm the line settings within 2 s",
     "the server is back, but it does not confirm"},
    {"NoTelnet", "rfc2217:", Manner::Confirms, Manner::Silent,
     "the server does not speak RFC 2217: it answered nothing in Telnet within 3 s", nullptr},
    {"NoOption", "rfc2217:", Manner::Confirms, Manner::RefusesOption,
     "the server does not speak RFC 2217: it refused the COM-PORT-OPTION",
     "the server does not speak RFC 2217: it refused the COM-PORT-OPTION"},
    {"ClosesAtOnce", "rfc2217:", Manner::Confirms, Manner::ClosesAtOnce,
     "the server closed the connection at once", nullptr},
};

class RefusingServer : public NetTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(RefusingServer, LeavesThePortDetachedAndSaysWhyOnce) {
  OddServer server({GetParam().first, GetParam().onReturn});
  WritePorts({"COM5=" + server.PortLine(GetParam().prefix)});
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  tlrx_test::TakeDiagnostics();
  server.Drop();
  MSG msg{};
  ASSERT_TRUE(WaitNotice(&msg));
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  ASSERT_TRUE(PumpLong([] { return Says(link_status_text(), "2 tries failed"); }))
      << link_status_text();
  EXPECT_EQ(server.accepted(), 3);
  EXPECT_EQ(link_status_state(), LinkState::Waiting);
  const char* warning = GetParam().warning;
  EXPECT_EQ(Says(link_status_text(), "warning: "), warning != nullptr) << link_status_text();
  if (warning != nullptr) {
    EXPECT_TRUE(Says(link_status_text(), std::string("warning: ") + warning)) << link_status_text();
  }
  const std::vector<std::string> said = tlrx_test::TakeDiagnostics();
  EXPECT_EQ(Count(said, GetParam().said), 1) << "said once, failed twice";
  EXPECT_EQ(Count(said, "confirmed"), 0);
  // Detached: nothing read, nothing sent, no new error word.
  char buf[16];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
  EXPECT_EQ(WriteComm(id, "x", 1), 0);
  EXPECT_EQ(GetCommError(id, nullptr), 0);
  EXPECT_LT(comm_port(id)->fd, 0);
  EXPECT_EQ(CloseComm(id), 0);
  opened_.clear();
}

INSTANTIATE_TEST_SUITE_P(Ways, RefusingServer, ::testing::ValuesIn(kRefusals),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Raw TCP confirms no settings, so a server that takes the connection and
// drops it is said to close it, never to leave settings unconfirmed. Its
// close may come before the port counts the connection as made, or just
// after (then it is a loss and a call again): either way it is said so.
TEST_F(NetReconnectFailure, ARawServerThatClosesAtOnceIsSaidToCloseIt) {
  OddServer server({Manner::ClosesAtOnce, Manner::ClosesAtOnce});
  WritePorts({"COM5=" + server.PortLine("tcp:")});
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  tlrx_test::TakeDiagnostics();
  ASSERT_TRUE(PumpLong([&] { return server.accepted() >= 3; })) << link_status_text();
  const std::vector<std::string> said = tlrx_test::TakeDiagnostics();
  EXPECT_EQ(Count(said, "confirmed"), 0);
  EXPECT_GE(
      Count(said, "the server closed the connection at once") + Count(said, "the server is gone"),
      1);
  EXPECT_EQ(CloseComm(id), 0);
  opened_.clear();
}

// The program may not have answered the loss's notice yet when the server
// is back: the connection that is back is watched all the same, so its own
// loss is seen and called again as the first was, in both forms.
struct UnreadLossRow {
  const char* name;
  const char* prefix;
  Manner manner;   // the server, on every connection
};
const UnreadLossRow kUnreadLosses[] = {
    {"Raw", "tcp:", Manner::Silent},
    {"Rfc2217", "rfc2217:", Manner::Confirms},
};

class LossUnread : public NetTest, public ::testing::WithParamInterface<UnreadLossRow> {};

TEST_P(LossUnread, TheConnectionThatIsBackIsWatchedForItsOwnLoss) {
  OddServer server({GetParam().manner});
  WritePorts({"COM5=" + server.PortLine(GetParam().prefix)});
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  constexpr int kLosses = 2;
  for (int loss = 1; loss <= kLosses; ++loss) {
    SCOPED_TRACE("loss " + std::to_string(loss));
    ASSERT_TRUE(PumpLong([&] { return server.accepted() == loss; }));
    server.Drop();
    ASSERT_TRUE(PumpLong([] { return link_status_state() == LinkState::Waiting; }))
        << link_status_text();
    ASSERT_TRUE(PumpLong([] { return link_status_state() == LinkState::Connected; }))
        << link_status_text();
  }
  // The port may see a raw connection made before the server's thread has
  // counted it.
  ASSERT_TRUE(PumpLong([&] { return server.accepted() == kLosses + 1; }));
  // The program answers now: the losses it missed are one error word.
  const std::vector<MSG> notices = TakeNotices();
  ASSERT_FALSE(notices.empty());
  for (const MSG& m : notices) EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);
  char buf[16];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_EQ(GetCommError(id, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, LossUnread, ::testing::ValuesIn(kUnreadLosses),
                         [](const auto& tp) { return std::string(tp.param.name); });

// What a server that is back gets, in order: the port's settings (38400
// 8N1, XON/XOFF), then DTR, which the program had raised.
TEST_F(NetReconnectFailure, AServerThatIsBackGetsTheSettingsThenDtr) {
  OddServer server({Manner::Confirms});
  WritePorts({"COM5=" + server.PortLine()});
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_EQ(EscapeCommFunction(id, SETDTR), 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  server.Drop();
  ASSERT_TRUE(PumpLong([] { return link_status_state() == LinkState::Waiting; }));
  ASSERT_TRUE(PumpLong([] { return link_status_state() == LinkState::Connected; }))
      << link_status_text();
  EXPECT_EQ(server.accepted(), 2);
  // SET-BAUDRATE 38400, SET-DATASIZE 8, SET-PARITY none, SET-STOPSIZE 1,
  // SET-CONTROL XON/XOFF, SET-CONTROL DTR on.
  const OddServer::Command kExpected[] = {{1, 38400}, {2, 8}, {3, 1}, {4, 1}, {5, 2}, {5, 8}};
  ASSERT_TRUE(PumpLong([&] { return server.Received().size() >= std::size(kExpected); }));
  const std::vector<OddServer::Command> got = server.Received();
  ASSERT_EQ(got.size(), std::size(kExpected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].command, kExpected[i].command) << "command " << i;
    EXPECT_EQ(got[i].value, kExpected[i].value) << "command " << i;
  }
}

// Disconnect while the port calls: at each step, the try ends, every
// descriptor it made closes, and nothing of it runs afterwards.
struct CallStep {
  const char* name;
  Manner onReturn;   // how the server behaves when the port calls
  // True once the try has reached the step.
  bool (*reached)(const OddServer& server);
};
const CallStep kCallSteps[] = {
    {"Waiting", Manner::Confirms, [](const OddServer& s) { return s.accepted() == 1; }},
    {"Agreeing", Manner::Silent, [](const OddServer& s) { return s.accepted() == 2; }},
    {"Setting", Manner::AgreesOnly,
     [](const OddServer& s) { return s.accepted() == 2 && s.commands() >= kOpenSettings; }},
};

class DisconnectWhileCalling : public NetTest, public ::testing::WithParamInterface<CallStep> {};

TEST_P(DisconnectWhileCalling, EndsTheTryAndLeavesNothingOpen) {
  OddServer server({Manner::Confirms, GetParam().onReturn});
  WritePorts({"COM5=" + server.PortLine()});
  const int before = OpenDescriptors();
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  server.Drop();
  ASSERT_TRUE(PumpLong([] { return link_status_state() == LinkState::Waiting; }));
  ASSERT_TRUE(PumpLong([&] { return GetParam().reached(server); }));
  const long tries = comm_net_reconnect_tries_total();
  const int accepted = server.accepted();
  EXPECT_EQ(CloseComm(id), 0);
  opened_.clear();
  EXPECT_EQ(link_status_state(), LinkState::NotConnected);
  // A name lookup's thread lets go of its descriptor when it ends.
  EXPECT_TRUE(PumpLong([&] { return OpenDescriptors() == before; }))
      << OpenDescriptors() << " open, " << before << " before";
  PumpFor(kLongerThanAWaitMs);
  EXPECT_EQ(comm_net_reconnect_tries_total(), tries) << "no try after Disconnect";
  EXPECT_EQ(server.accepted(), accepted);
  EXPECT_EQ(OpenDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Steps, DisconnectWhileCalling, ::testing::ValuesIn(kCallSteps),
                         [](const auto& tp) { return std::string(tp.param.name); });

}   // namespace
}   // namespace net_test
