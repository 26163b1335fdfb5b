// The program on a port across the network, end to end: COM2 mapped to a
// real ser2net on loopback with the fixture's pty behind it, in both forms.
// The program connects as to a local port, the host's typical event reaches
// the pixels, a server that goes and comes back is taken back by itself
// (the half line it cut dies with it), and a port where nothing listens
// says "Connection failed.".
#include <gtest/gtest.h>

#include <string>

#include "platform/comm.h"
#include "platform/serial/link_status.h"
#include "platform/testing/testing.h"
#include "resources/resource_ids.h"
#include "tests/tty/app_fixture.h"
#include "tools/testbed/ser2net_server.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

constexpr char kTypicalEvent[] = "$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r";
constexpr char kOtherDiagonal[] = "$20 $4a $66 $48 $69 $4c $60 $54\r";
constexpr int kComeBackMs = 30000;   // only a guard: the port's first waits are far shorter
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

TEST_P(NetworkPort, AServerThatComesBackIsTakenBackAndTheCutLineDies) {
  demo::Ser2netServer server;
  std::string error;
  ASSERT_TRUE(server.Start(GetParam().form, host_.slave, &error)) << error;
  MapPort(2, server.PortLine());
  Start();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(host_.Write(kOtherDiagonal));
  ASSERT_TRUE(PumpUntil([] { return CollectedText().size() >= sizeof kOtherDiagonal - 1; }));
  const POINT other = MapLcd(10, 200);
  ASSERT_EQ(Pixel(other.x, other.y), kBlack);
  ASSERT_TRUE(host_.Write("$30 $3"));   // the clear, cut after its first digit
  ASSERT_TRUE(PumpUntil([] { return CollectedText().size() >= sizeof kOtherDiagonal - 1 + 6; }));

  server.Stop();
  const std::string vanished = "<CE-" + std::to_string(kCommErrorVanished) + ">";
  ASSERT_TRUE(PumpUntil([&] { return CollectedText().find(vanished) != std::string::npos; }))
      << CollectedText();
  ASSERT_TRUE(server.Restart(&error)) << error;
  ASSERT_TRUE(PumpUntil([] { return link_status_state() == LinkState::Connected; }, kComeBackMs))
      << link_status_text();
  EXPECT_TRUE(Connected()) << "nothing for the operator to do";

  // The rest of the cut line is a line of its own, which decodes to nothing.
  const std::string rest = std::string(kTypicalEvent).substr(6);
  const std::size_t before = CollectedText().size();
  ASSERT_TRUE(host_.Write(rest));
  ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() >= before + rest.size(); }));
  EXPECT_EQ(CollectedText().substr(before), rest);
  const POINT start = MapLcd(10, 20);
  EXPECT_EQ(Pixel(start.x, start.y), kBlack);
  EXPECT_TRUE(BlackNear(MapLcd(300, 200), 1));
  EXPECT_EQ(Pixel(other.x, other.y), kBlack) << "the cut clear was not completed by its rest";
  std::size_t errors = 0;
  for (std::size_t at = 0; (at = CollectedText().find("<CE-", at)) != std::string::npos; ++at)
    ++errors;
  EXPECT_EQ(errors, 1u) << CollectedText();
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

}   // namespace
}   // namespace tty_test
