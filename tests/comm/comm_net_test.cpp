// Network ports against a real ser2net on loopback, with the fixture's
// pseudo-terminal behind it standing in for the device (net_fixture.h).
// Servers that refuse or never answer a setting are small loopback servers
// of the test's own. What happens when the server goes and comes back is in
// comm_reconnect_test.cpp.
#include <gtest/gtest.h>

#include <termios.h>

#include <string>
#include <vector>

#include "platform/comm.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"
#include "platform/testing/testing.h"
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
                           "tcp:127.0.0.1:65536", "tcp:127.0.0.1:8x", "tcp:::1:80",
                           "rfc2217:[::1:80", "udp:127.0.0.1:80", "tcp:no-such-host.invalid:80"}) {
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

// A server that is no RFC 2217 server, or that goes at once, is named as
// such, in the one line on standard error and in the strip: never as the
// system's "Connection refused" or "Connection timed out".
struct NotServedRow {
  const char* name;
  Manner manner;
  const char* said;   // in the line and in the strip
  bool suggestsRaw;   // the advice names the tcp: form of the same address
};
const NotServedRow kNotServed[] = {
    {"RefusesTheOption", Manner::RefusesOption,
     "the server does not speak RFC 2217: it refused the COM-PORT-OPTION", true},
    {"WontAndCloses", Manner::WontOption,
     "the server does not speak RFC 2217: it refused the COM-PORT-OPTION", true},
    {"ClosesAtOnce", Manner::ClosesAtOnce, "the server closed the connection at once", false},
    {"RawTcpPort", Manner::SpeaksNoTelnet,
     "the server does not speak RFC 2217: it answered nothing in Telnet within 3 s", true},
    {"Silent", Manner::Silent,
     "the server does not speak RFC 2217: it answered nothing in Telnet within 3 s", true},
    {"TelnetWithoutTheOption", Manner::TelnetOnly,
     "the server does not speak RFC 2217: it did not take up the COM-PORT-OPTION within 3 s", true},
};

class NotAnRfc2217Server : public CommTest, public ::testing::WithParamInterface<NotServedRow> {};

TEST_P(NotAnRfc2217Server, IsNamedAsSuch) {
  OddServer server({GetParam().manner});
  WritePorts({"COM5=" + server.PortLine()});
  tlrx_test::TakeDiagnostics();
  EXPECT_EQ(OpenComm("COM5", 4096, 4096), IE_HARDWARE);
  const std::vector<std::string> said = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(said.size(), 1u);
  const std::string& line = said[0];
  EXPECT_NE(line.find("COM5 (" + server.PortLine() + "): " + GetParam().said), std::string::npos)
      << line;
  EXPECT_EQ(line.find("Connection"), std::string::npos) << line;
  EXPECT_EQ(line.find(server.PortLine("tcp:")) != std::string::npos, GetParam().suggestsRaw)
      << line;
  EXPECT_EQ(link_status_state(), LinkState::NotConnected);
  EXPECT_NE(link_status_text().find(GetParam().said), std::string::npos) << link_status_text();
}

INSTANTIATE_TEST_SUITE_P(Ways, NotAnRfc2217Server, ::testing::ValuesIn(kNotServed),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A DONT COM-PORT-OPTION mid-session ends the option, not the connection:
// the port carries on as a plain Telnet connection, said once on standard
// error and in the strip, and sends the server no settings from then on.
using OptionEndedMidSession = NetTest;

TEST_F(OptionEndedMidSession, CarriesOnAsPlainTelnetAndSaysSoOnce) {
  constexpr char kSaid[] = "the server no longer takes the line settings";
  OddServer server({Manner::Confirms});
  WritePorts({"COM5=" + server.PortLine()});
  const int id = OpenAndSetUp("COM5");
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, 2000, -1));
  const int commands = server.commands();
  tlrx_test::TakeDiagnostics();

  const std::string data("after the option \xff\xff\r", 20);   // Telnet's 0xFF, twice
  server.Send(std::string("\xff\xfe\x2c", 3) + data + std::string("\xff\xfe\x2c", 3));
  EXPECT_EQ(ReadPort(id, 19), std::string("after the option \xff\r", 19));
  std::vector<std::string> said;
  ASSERT_TRUE(PumpLong([&] {
    for (const std::string& l : tlrx_test::TakeDiagnostics()) said.push_back(l);
    return link_status_text().find(kSaid) != std::string::npos;
  })) << link_status_text();
  PumpSome();
  for (const std::string& l : tlrx_test::TakeDiagnostics()) said.push_back(l);
  ASSERT_EQ(said.size(), 1u) << "one warning, for two DONTs";
  EXPECT_NE(said[0].find("COM5 (" + server.PortLine() + "): warning: " + kSaid), std::string::npos)
      << said[0];
  EXPECT_EQ(link_status_state(), LinkState::Connected);
  EXPECT_NE(link_status_text().find(std::string("warning: ") + kSaid), std::string::npos)
      << link_status_text();

  // The connection goes on both ways; the server heard our WONT once.
  const std::string out = "still here\r";
  EXPECT_EQ(WriteComm(id, out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
  ASSERT_TRUE(PumpLong([&] { return server.Raw().find(out) != std::string::npos; }));
  const std::string raw = server.Raw();
  const std::string wont("\xff\xfc\x2c", 3);
  ASSERT_NE(raw.find(wont), std::string::npos);
  EXPECT_EQ(raw.find(wont, raw.find(wont) + 1), std::string::npos);
  EXPECT_EQ(GetCommError(id, nullptr), 0);
  EXPECT_GE(comm_port(id)->fd, 0);

  // Settings and modem lines stay ours: nothing more goes to the server.
  DCB dcb{};
  ASSERT_EQ(GetCommState(id, &dcb), 0);
  dcb.BaudRate = CBR_19200;
  EXPECT_EQ(SetCommState(&dcb), 0);
  EXPECT_EQ(EscapeCommFunction(id, SETDTR), 0);
  const std::string marker = "marker\r";
  EXPECT_EQ(WriteComm(id, marker.data(), static_cast<int>(marker.size())),
            static_cast<int>(marker.size()));
  ASSERT_TRUE(PumpLong([&] { return server.Raw().find(marker) != std::string::npos; }));
  EXPECT_EQ(server.commands(), commands);
  EXPECT_TRUE(tlrx_test::TakeDiagnostics().empty());
}

}   // namespace
}   // namespace net_test
