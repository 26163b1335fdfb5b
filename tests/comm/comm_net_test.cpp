// Network ports against a real ser2net on loopback, with the fixture's
// pseudo-terminal behind it standing in for the device (net_fixture.h).
// Servers that refuse or never answer a setting are small loopback servers
// of the test's own. What happens when the server goes and comes back is in
// comm_reconnect_test.cpp.
#include <gtest/gtest.h>

#include <termios.h>

#include <string>

#include "platform/comm.h"
#include "platform/comm_internal.h"
#include "tests/comm/net_fixture.h"

namespace net_test {
namespace {

class NetPort : public NetTest, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    StartServer(GetParam().form);
  }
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
  OddServer server({Manner::Silent});
  WritePorts({"COM5=rfc2217:127.0.0.1:" + std::to_string(server.port())});
  EXPECT_EQ(OpenComm("COM5", 4096, 4096), IE_HARDWARE);
}

TEST_F(NetPortFailure, SettingsNotConfirmedOrRefusedFailSetCommState) {
  for (Manner manner : {Manner::GoesQuiet, Manner::RefusesXonXoff}) {
    SCOPED_TRACE(manner == Manner::GoesQuiet ? "never confirmed" : "refused");
    OddServer server({manner});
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
}  // namespace net_test
