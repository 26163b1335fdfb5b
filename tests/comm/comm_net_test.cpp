// Network ports against a real ser2net on loopback, with the fixture's
// pseudo-terminal behind it standing in for the device: the test is the
// host at the pty's master, the port under test is COM5 mapped to
// "tcp:127.0.0.1:PORT" or "rfc2217:127.0.0.1:PORT". Servers that refuse or
// never answer a setting are small loopback servers of the test's own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/comm.h"
#include "platform/comm_internal.h"
#include "tests/comm/pty_fixture.h"
#include "tools/ser2net_server.h"

namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr const char kLoopback[] = "127.0.0.1";
// The line the server's configuration gives the device before we set it
// (ser2net_server.h).
constexpr speed_t kServerSpeed = B9600;

std::string AllBytesButFlowControl() {
  std::string s;
  for (int b = 0; b < 256; ++b) {
    if (b != kXon && b != kXoff) s.push_back(static_cast<char>(b));
  }
  return s + std::string("\xff\x00\xff\xff\x00", 5);   // runs of the Telnet escape and of NUL
}

struct Form {
  const char* name;
  demo::Ser2netForm form;
  speed_t lineSpeed;      // the device's speed once the program has set the port up
  bool serverFlow;        // the settings go to the server, and its line does XON/XOFF (RFC 2217)
};

const Form kForms[] = {
    {"Tcp", demo::Ser2netForm::Raw, kServerSpeed, false},
    {"Rfc2217", demo::Ser2netForm::Rfc2217, B38400, true},
};

class NetPort : public CommTest, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    MakeDeviceRaw();
    std::string error;
    ASSERT_TRUE(server_.Start(GetParam().form, pty_.slave, &error)) << error;
    WritePorts({"COM5=" + server_.PortLine()});
  }
  void TearDown() override {
    server_.Stop();
    CommTest::TearDown();
  }

  // The device as a serial line the server finds: raw, at its own speed.
  // (ser2net's raw accepter sets nothing on it.)
  void MakeDeviceRaw() {
    const int fd = open(pty_.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    cfsetspeed(&t, kServerSpeed);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    close(fd);
  }

  // Reads from the port until `count` bytes came (pumping the loop).
  std::string ReadPort(int id, std::size_t count) {
    std::string got;
    char buf[2000];
    PumpUntil([&] {
      for (;;) {
        const int n = ReadComm(id, buf, sizeof buf);
        if (n == 0) break;
        got.append(buf, static_cast<std::size_t>(n < 0 ? -n : n));
        if (n < 0) break;
      }
      return got.size() >= count;
    });
    return got;
  }

  termios DeviceSettings() {
    termios t{};
    const int fd = open(pty_.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
      EXPECT_EQ(tcgetattr(fd, &t), 0);
      close(fd);
    }
    return t;
  }

  demo::Ser2netServer server_;
};

TEST_P(NetPort, DataTravelsBothWaysWithFfAndNulIntact) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  const std::string in = AllBytesButFlowControl() + "$30$34\r";
  HostWrite(in);
  EXPECT_EQ(ReadPort(id, in.size()), in);

  const std::string out = AllBytesButFlowControl() + "\r";
  EXPECT_EQ(WriteComm(id, out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
  EXPECT_EQ(HostRead(out.size()), out);
  EXPECT_EQ(GetCommError(id, nullptr), 0);
}

TEST_P(NetPort, SettingsReachTheServerOrStayItsOwn) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  const termios t = DeviceSettings();
  EXPECT_EQ(cfgetospeed(&t), GetParam().lineSpeed);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  const tcflag_t flow = t.c_iflag & (IXON | IXOFF);
  EXPECT_EQ(flow, GetParam().serverFlow ? static_cast<tcflag_t>(IXON | IXOFF) : 0u);

  // Another speed and two stop bits (a pseudo-terminal keeps no parity
  // and no size but 8, so those cannot be seen here).
  DCB dcb{};
  ASSERT_EQ(GetCommState(id, &dcb), 0);
  dcb.BaudRate = CBR_19200;
  dcb.StopBits = TWOSTOPBITS;
  ASSERT_EQ(SetCommState(&dcb), 0);
  const termios changed = DeviceSettings();
  EXPECT_EQ(cfgetospeed(&changed), GetParam().serverFlow ? B19200 : kServerSpeed);
  EXPECT_EQ(changed.c_cflag & CSTOPB, GetParam().serverFlow ? static_cast<tcflag_t>(CSTOPB) : 0u);
}

TEST_P(NetPort, ServerStoppedMidStreamIsAVanishedDevice) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, 2000, -1));
  const std::string before = "$30$34\r$20$4a$60$54\r";
  HostWrite(before);
  EXPECT_EQ(ReadPort(id, before.size()), before);

  server_.Stop();
  MSG msg{};
  ASSERT_TRUE(WaitNotice(&msg));
  EXPECT_EQ(LOWORD(msg.lParam), CN_RECEIVE);
  char buf[16];
  EXPECT_LE(ReadComm(id, buf, sizeof buf), 0);
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_EQ(WriteComm(id, "x", 1), 0);
  EXPECT_FALSE(comm_read_watched(id));
  EXPECT_EQ(CloseComm(id), 0);
  opened_.clear();
}

std::string FormName(const ::testing::TestParamInfo<Form>& form) { return form.param.name; }

INSTANTIATE_TEST_SUITE_P(Forms, NetPort, ::testing::ValuesIn(kForms), FormName);

// XON/XOFF over raw TCP is ours: the host's stop holds our output, and we
// stop the host while our receive queue is full.
using TcpFlow = NetPort;

TEST_P(TcpFlow, HostStopHoldsOurOutputAndIsTakenOutOfTheData) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  HostWrite(std::string("A") + kXoff + "B");
  EXPECT_EQ(ReadPort(id, 2), "AB");
  EXPECT_EQ(WriteComm(id, "held", 4), 4);
  PumpSome();
  EXPECT_EQ(HostRead(0), "");
  COMSTAT stat{};
  GetCommError(id, &stat);
  EXPECT_EQ(stat.cbOutQue, 4u);   // waiting, not lost
  HostWrite(std::string(1, kXon) + "C");
  EXPECT_EQ(HostRead(4), "held");
  EXPECT_EQ(ReadPort(id, 1), "C");
}

TEST_P(TcpFlow, FullReceiveQueueStopsTheHostUntilItDrains) {
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  const std::string burst(6000, 'x');
  HostWrite(burst);
  EXPECT_EQ(HostRead(1), std::string(1, kXoff));
  EXPECT_EQ(ReadPort(id, burst.size()), burst);
  EXPECT_EQ(HostRead(1), std::string(1, kXon));
}

INSTANTIATE_TEST_SUITE_P(Raw, TcpFlow, ::testing::Values(kForms[0]), FormName);

// ---------------------------------------------------------------------------
// Servers that are not there, or do not do what they are asked
// ---------------------------------------------------------------------------
enum class Manner {
  Silent,           // accepts and never says a word
  GoesQuiet,        // agrees, confirms the settings the open sends, then answers nothing
  RefusesXonXoff,   // agrees, confirms every setting but XON/XOFF, which it answers with none
};
// The settings an open sends: speed, size, parity, stop bits, flow control.
constexpr int kOpenSettings = 5;

// A Telnet server on loopback, one connection, in a thread of its own.
class OddServer {
 public:
  explicit OddServer(Manner manner) : manner_(manner) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OddServer() {
    done_ = true;
    shutdown(listener_, SHUT_RDWR);
    if (conn_ >= 0) shutdown(conn_, SHUT_RDWR);
    thread_.join();
    close(listener_);
    if (conn_ >= 0) close(conn_);
  }
  int port() const { return port_; }

 private:
  void Serve() {
    conn_ = accept(listener_, nullptr, nullptr);
    if (conn_ < 0) return;
    if (manner_ != Manner::Silent) {
      const unsigned char agree[] = {255, 253, 44};   // IAC DO COM-PORT-OPTION
      send(conn_, agree, sizeof agree, MSG_NOSIGNAL);
    }
    std::string in;
    unsigned char buf[512];
    while (!done_) {
      const ssize_t n = recv(conn_, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
      if (manner_ != Manner::Silent) AnswerSettings(in);
    }
  }
  // Answers each complete IAC SB 44 command value IAC SE with the same
  // value, as a server that took it does (or not at all, or refusing).
  void AnswerSettings(std::string& in) {
    for (;;) {
      const std::size_t start = in.find("\xff\xfa\x2c");
      if (start == std::string::npos) return;
      const std::size_t end = in.find("\xff\xf0", start);
      if (end == std::string::npos) return;
      std::string sb = in.substr(start, end + 2 - start);
      in.erase(0, end + 2);
      if (manner_ == Manner::GoesQuiet && answered_ == kOpenSettings) continue;
      ++answered_;
      constexpr char kSetControlAnswer = 105, kXonXoff = 2, kNone = 1;
      sb[3] = static_cast<char>(sb[3] + 100);
      if (manner_ == Manner::RefusesXonXoff && sb[3] == kSetControlAnswer && sb[4] == kXonXoff) {
        sb[4] = kNone;
      }
      send(conn_, sb.data(), sb.size(), MSG_NOSIGNAL);
    }
  }

  Manner manner_;
  int listener_ = -1;
  int conn_ = -1;
  int port_ = 0;
  int answered_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

using NetPortFailure = CommTest;

TEST_F(NetPortFailure, NothingListeningFailsTheOpen) {
  const int port = demo::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  for (const char* prefix : {"tcp", "rfc2217"}) {
    SCOPED_TRACE(prefix);
    WritePorts({std::string("COM5=") + prefix + ":" + kLoopback + ":" + std::to_string(port)});
    EXPECT_EQ(OpenComm("COM5", 4096, 4096), IE_HARDWARE);
  }
}

TEST_F(NetPortFailure, MalformedAddressesFailTheOpen) {
  for (const char* line : {"tcp:", "tcp:127.0.0.1", "tcp:127.0.0.1:", "tcp::80", "tcp:127.0.0.1:0",
                           "tcp:127.0.0.1:65536", "tcp:127.0.0.1:8x", "tcp:::1:80", "rfc2217:[::1:80",
                           "udp:127.0.0.1:80", "tcp:no-such-host.invalid:80"}) {
    SCOPED_TRACE(line);
    WritePorts({std::string("COM5=") + line});
    EXPECT_EQ(OpenComm("COM5", 4096, 4096), IE_HARDWARE);
  }
}

TEST_F(NetPortFailure, ServerThatNeverAgreesFailsTheOpen) {
  OddServer server(Manner::Silent);
  WritePorts({"COM5=rfc2217:127.0.0.1:" + std::to_string(server.port())});
  EXPECT_EQ(OpenComm("COM5", 4096, 4096), IE_HARDWARE);
}

TEST_F(NetPortFailure, SettingsNotConfirmedOrRefusedFailSetCommState) {
  for (Manner manner : {Manner::GoesQuiet, Manner::RefusesXonXoff}) {
    SCOPED_TRACE(manner == Manner::GoesQuiet ? "never confirmed" : "refused");
    OddServer server(manner);
    WritePorts({"COM5=rfc2217:127.0.0.1:" + std::to_string(server.port())});
    const int id = OpenComm("COM5", 4096, 4096);
    ASSERT_GE(id, 0);
    DCB dcb{};
    ASSERT_EQ(GetCommState(id, &dcb), 0);
    dcb.fOutX = dcb.fInX = 1;   // XON/XOFF, as the program sets the port up
    EXPECT_EQ(SetCommState(&dcb), IE_HARDWARE);
    EXPECT_EQ(CloseComm(id), 0);
  }
}

}  // namespace
