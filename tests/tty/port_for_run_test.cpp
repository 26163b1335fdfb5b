// The device given for the run (tellurix --port DEVICE): it stands in for
// the [ports] line of the port that "Port" names, writes nothing to
// WIN.INI, leaves every other port its own line, and Port Settings still
// stores "Port" on OK.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/port_override.h"
#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tools/testbed/ser2net_server.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

constexpr UINT kSelectPort = 259;   // Display > Select Port...
constexpr int kPortCombo = 544;

class PortForRun : public AppTest {
 protected:
  std::string FileText(const char* name) const {
    std::ifstream in(windir_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Select Port..., choosing COM`port` and OK.
  void ChoosePort(int port) {
    tlrx_test::OnNextDialog([port](HWND hDlg) {
      tlrx_test::SelectComboEntry(hDlg, kPortCombo, port - 1);
      tlrx_test::PressDialogButton(hDlg, IDOK);
    });
    SendMessage(hWnd_, WM_COMMAND, kSelectPort, 0);
    tlrx_test::PumpMessages();
  }
};

TEST_F(PortForRun, StandsInForTheMappingAndWritesNothing) {
  MapPorts({{2, windir_ + "/no-such-device"}, {3, "/dev/ttyS2"}});
  const std::string winIni = FileText("WIN.INI");
  ASSERT_TRUE(SetPortDeviceForRun(2, host_.slave));
  EXPECT_EQ(PortDeviceForRun(3), "");
  EXPECT_FALSE(SetPortDeviceForRun(0, "/dev/x"));
  EXPECT_FALSE(SetPortDeviceForRun(2, ""));
  Start();
  EXPECT_TRUE(Connected());
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");
  EXPECT_EQ(FileText("WIN.INI"), winIni);
}

TEST_F(PortForRun, OtherPortsKeepTheirLinesAndOkStillStoresThePort) {
  demo::PtyPair other;
  ASSERT_TRUE(other.Open(demo::PtySlave::RawHeld));
  MapPorts({{2, windir_ + "/no-such-device"}, {4, other.slave}});
  const std::string winIni = FileText("WIN.INI");
  ASSERT_TRUE(SetPortDeviceForRun(2, host_.slave));
  Start();
  ASSERT_TRUE(Connected());

  ChoosePort(4);   // its own [ports] line
  EXPECT_EQ(GetTTYInfo(hWnd_)->bPort, 4);
  EXPECT_NE(FileText("TLRX.INI").find("Port=4"), std::string::npos) << FileText("TLRX.INI");
  EXPECT_TRUE(Connected());
  ASSERT_TRUE(other.Write("$30 $34\r"));
  EXPECT_TRUE(PumpUntil([] { return CollectedText().find("$30 $34") != std::string::npos; }));

  ChoosePort(2);   // back to the run's device
  EXPECT_NE(FileText("TLRX.INI").find("Port=2"), std::string::npos) << FileText("TLRX.INI");
  EXPECT_TRUE(Connected());
  CollectedBlocks().clear();
  ASSERT_TRUE(host_.Write("$30 $34\r"));
  EXPECT_TRUE(PumpUntil([] { return CollectedText() == "$30 $34\r"; }));
  EXPECT_EQ(FileText("WIN.INI"), winIni);
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");
}

// A network address, as a [ports] line would hold it, through a real
// ser2net on loopback serving the host's pseudo-terminal.
TEST_F(PortForRun, NetworkAddressReachesTheDevice) {
  demo::Ser2netServer server;
  std::string error;
  ASSERT_TRUE(server.Start(demo::Ser2netForm::Raw, host_.slave, &error)) << error;
  MapPort(2, windir_ + "/no-such-device");
  ASSERT_TRUE(SetPortDeviceForRun(2, server.PortLine()));
  EXPECT_EQ(PortDeviceForRun(2), server.PortLine());   // not taken for a file name
  Start();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(host_.Write("$30 $34\r"));
  EXPECT_TRUE(PumpUntil([] { return CollectedText() == "$30 $34\r"; }));
  DestroyWindow(hWnd_);
  hWnd_ = 0;
  server.Stop();
}

TEST_F(PortForRun, RelativeDeviceIsTakenFromTheCurrentDirectory) {
  ASSERT_TRUE(SetPortDeviceForRun(2, "dev/ttyX"));
  const std::string got = PortDeviceForRun(2);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], '/');
  EXPECT_EQ(got.substr(got.size() - 9), "/dev/ttyX");
}

TEST_F(PortForRun, NetworkAddressesStayAsGiven) {
  for (const char* address : {"tcp:lab-pc:3001", "rfc2217:[::1]:3002"}) {
    ASSERT_TRUE(SetPortDeviceForRun(2, address));
    EXPECT_EQ(PortDeviceForRun(2), address);
  }
}

}   // namespace
}   // namespace tty_test
