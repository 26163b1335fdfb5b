// The program on a port across the network, end to end: COM2 mapped to a
// real ser2net on loopback with the fixture's pty behind it, in both forms.
// The program connects as to a local port, the host's typical event reaches
// the pixels, and a port where nothing listens says "Connection failed.".
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "tests/tty/app_fixture.h"
#include "resources/resource_ids.h"
#include "tools/ser2net_server.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

constexpr char kTypicalEvent[] = "$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r";
constexpr unsigned kBlack = 0x000000;
constexpr UINT kGrayed = MF_GRAYED | MF_DISABLED;

struct Form {
  const char* name;
  demo::Ser2netForm form;
  const char* prefix;
};
const Form kForms[] = {{"Tcp", demo::Ser2netForm::Raw, "tcp"},
                       {"Rfc2217", demo::Ser2netForm::Rfc2217, "rfc2217"}};

class NetworkPort : public AppTest, public ::testing::WithParamInterface<Form> {};

TEST_P(NetworkPort, ConnectsAndTheTypicalEventReachesThePixels) {
  demo::Ser2netServer server;
  std::string error;
  ASSERT_TRUE(server.Start(GetParam().form, host_.slave, &error)) << error;
  MapPort(2, server.PortLine());
  Start();
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "");
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(host_.Write(kTypicalEvent));
  ASSERT_TRUE(PumpUntil([] { return CollectedText().size() >= sizeof kTypicalEvent - 1; }));
  EXPECT_EQ(CollectedText(), kTypicalEvent);
  const POINT start = MapLcd(10, 20);
  EXPECT_EQ(Pixel(start.x, start.y), kBlack);
  const POINT end = MapLcd(300, 200);
  EXPECT_TRUE(BlackNear(end, 1));
}

TEST_P(NetworkPort, NothingListeningSaysConnectionFailed) {
  const int port = demo::FreeLoopbackPort();
  ASSERT_GT(port, 0);
  MapPort(2, std::string(GetParam().prefix) + ":127.0.0.1:" + std::to_string(port));
  Start();
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "Connection failed.");
  EXPECT_FALSE(Connected());
  EXPECT_EQ(MenuState(IDM_CONNECT) & kGrayed, 0u);
}

std::string FormName(const ::testing::TestParamInfo<Form>& form) { return form.param.name; }

INSTANTIATE_TEST_SUITE_P(Forms, NetworkPort, ::testing::ValuesIn(kForms), FormName);

}  // namespace
}  // namespace tty_test
