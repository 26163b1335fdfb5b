// The life of a port as a state machine: every move of the table in
// comm_internal.h made for real (a pseudo-terminal behind a symbolic link,
// one named by its own node, a network port on a loopback ser2net), the
// strip's link state read from the port after each, every row of the table
// covered by a case, the table in the header's comment the same as the one
// the code checks, and a move outside the table refused.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/frame_clock.h"
#include "platform/comm.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"
#include "platform/serial/net/comm_net.h"
#include "platform/testing/testing.h"
#include "tests/comm/net_fixture.h"

namespace net_test {
namespace {

constexpr int kReceiveThreshold = 2000;
// How often the port's descriptor is looked at while the test waits for
// it without running the loop (up to kGuardMs: only a guard).
constexpr int kPortPollMs = 5;

// How the port reaches its device.
enum class Line {
  Link,      // COM2 -> a symbolic link to the pty's slave: waited for
  OwnNode,   // COM2 -> the slave's own node: gone for good once it goes
  Network,   // COM5 -> tcp: on ser2net for the pty: its server is called again
};

// What happens to the port in the state `from`.
enum class Event {
  Open,            // the program opens it
  Read,            // the host sends, the program reads less than it asked for
  RestEndsQuiet,   // a display frame goes by with nothing sent
  RestEndsData,    // the host sends during the rest
  LoopWaits,       // the event loop is about to wait, the data still unread
  ProgramReads,    // the program reads all it asks for
  DeviceGoes,      // the device (or server) goes, and the program calls the port
  DeviceBack,      // the device (or server) comes back
  Close,           // the program closes the port
};

struct MoveCase {
  const char* name;
  PortState from;
  PortState to;
  const char* event;   // the table's words for the move
  Line line;
  Event what;
  LinkState shown;   // the strip's link state afterwards
};

using S = PortState;
using L = LinkState;
constexpr MoveCase kCases[] = {
    {"Open", S::Closed, S::Live, "the device opened", Line::Link, Event::Open, L::Connected},
    {"Rest", S::Live, S::Resting, "a read brought data", Line::Link, Event::Read, L::Connected},
    {"RestEndsQuiet", S::Resting, S::Live, "the rest ends, nothing waits", Line::Link,
     Event::RestEndsQuiet, L::Connected},
    {"RestEndsWithData", S::Resting, S::Deferred, "the rest ends, data waiting", Line::Link,
     Event::RestEndsData, L::Connected},
    {"DeferredLoopWaits", S::Deferred, S::Live, "the loop is about to wait", Line::Link,
     Event::LoopWaits, L::Connected},
    {"DeferredRead", S::Deferred, S::Live, "the program reads", Line::Link, Event::ProgramReads,
     L::Connected},
    {"LiveDeviceGoes", S::Live, S::WaitingForDevice, "the device went", Line::Link,
     Event::DeviceGoes, L::Waiting},
    {"RestingDeviceGoes", S::Resting, S::WaitingForDevice, "the device went", Line::Link,
     Event::DeviceGoes, L::Waiting},
    {"DeferredDeviceGoes", S::Deferred, S::WaitingForDevice, "the device went", Line::Link,
     Event::DeviceGoes, L::Waiting},
    {"LiveServerGoes", S::Live, S::Reconnecting, "the server went", Line::Network,
     Event::DeviceGoes, L::Waiting},
    {"RestingServerGoes", S::Resting, S::Reconnecting, "the server went", Line::Network,
     Event::DeviceGoes, L::Waiting},
    {"LiveOwnNodeGoes", S::Live, S::GoneForGood, "its own pty node went", Line::OwnNode,
     Event::DeviceGoes, L::Gone},
    {"RestingOwnNodeGoes", S::Resting, S::GoneForGood, "its own pty node went", Line::OwnNode,
     Event::DeviceGoes, L::Gone},
    {"DeferredOwnNodeGoes", S::Deferred, S::GoneForGood, "its own pty node went", Line::OwnNode,
     Event::DeviceGoes, L::Gone},
    {"DeviceBack", S::WaitingForDevice, S::Live, "the path opens again", Line::Link,
     Event::DeviceBack, L::Connected},
    {"ServerBack", S::Reconnecting, S::Live, "the server took the settings", Line::Network,
     Event::DeviceBack, L::Connected},
    {"CloseLive", S::Live, S::Closed, "the program closes the port", Line::Link, Event::Close,
     L::NotConnected},
    {"CloseResting", S::Resting, S::Closed, "the program closes the port", Line::Link, Event::Close,
     L::NotConnected},
    {"CloseDeferred", S::Deferred, S::Closed, "the program closes the port", Line::Link,
     Event::Close, L::NotConnected},
    {"CloseWaiting", S::WaitingForDevice, S::Closed, "the program closes the port", Line::Link,
     Event::Close, L::NotConnected},
    {"CloseReconnecting", S::Reconnecting, S::Closed, "the program closes the port", Line::Network,
     Event::Close, L::NotConnected},
    {"CloseGoneForGood", S::GoneForGood, S::Closed, "the program closes the port", Line::OwnNode,
     Event::Close, L::NotConnected},
};

// Work for the next display frame's tick, which runs after the resting
// ports' own work: there a port whose rest ended with data waiting is
// Deferred until the loop next waits.
std::function<void()> g_atFrame;
bool g_frameRan = false;
void RunAtFrame() {
  g_frameRan = true;
  const std::function<void()> work = std::move(g_atFrame);
  g_atFrame = nullptr;
  if (work) work();
}

class PortLife : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    g_atFrame = nullptr;
    g_frameRan = false;
  }

  // Maps the port for this line; returns its name.
  const char* Map(Line line) {
    line_ = line;
    switch (line) {
      case Line::Link:
        link_ = root_ + "/com2";
        std::filesystem::create_symlink(pty_.slave, link_);
        WritePorts({"COM2=" + link_});
        return "COM2";
      case Line::OwnNode: return "COM2";   // the fixture's mapping
      case Line::Network: StartServer(demo::Ser2netForm::Raw); return "COM5";
    }
    return "";
  }

  // Waits, without running the event loop (a rest would end), until the
  // port's descriptor says one of `events` (data waiting may come first:
  // then it looks again a little later); false after the guard.
  static bool WaitOnPort(int id, short events) {
    for (int round = 0; round < kGuardMs / kPortPollMs; ++round) {
      pollfd pfd{comm_port(id)->fd, POLLIN, 0};
      if (::poll(&pfd, 1, kPortPollMs) > 0 && (pfd.revents & events) != 0) return true;
      if (pfd.revents != 0) ::poll(nullptr, 0, kPortPollMs);
    }
    return false;
  }

  // The host sends two bytes; they wait at the port (the loop stands
  // still; a network line may bring them one at a time).
  void HostSendsAndTheyArrive(int id) {
    HostWrite("ab");
    for (int round = 0; round < kGuardMs / kPortPollMs && InQueue(id) < 2; ++round) {
      ::poll(nullptr, 0, kPortPollMs);
    }
    ASSERT_EQ(InQueue(id), 2u);
  }

  // Brings an open port to `from`; in Deferred, `then` runs inside the
  // frame's tick (the only time the port is Deferred), otherwise after.
  void Reach(int id, PortState from, const std::function<void()>& then) {
    char buf[16];
    switch (from) {
      case S::Live: ASSERT_EQ(comm_port_state(id), S::Live); break;
      case S::Resting:
      case S::Deferred:
        HostSendsAndTheyArrive(id);
        if (HasFatalFailure()) return;
        ASSERT_EQ(ReadComm(id, buf, sizeof buf), 2);
        ASSERT_EQ(comm_port_state(id), S::Resting);
        if (from == S::Deferred) {
          HostSendsAndTheyArrive(id);
          if (HasFatalFailure()) return;
          g_atFrame = [id, then] {
            ASSERT_EQ(comm_port_state(id), S::Deferred);
            then();
          };
          platform_at_next_frame(RunAtFrame);
          ASSERT_TRUE(PumpUntil([] { return g_frameRan; }));
          return;
        }
        break;
      case S::WaitingForDevice:
      case S::Reconnecting:
      case S::GoneForGood:
        DeviceGoes(id);
        if (HasFatalFailure()) return;
        ASSERT_EQ(comm_port_state(id), from);
        break;
      case S::Closed: break;
    }
    then();
  }

  // The device goes; the program's next call on the port finds it gone.
  void DeviceGoes(int id) {
    if (line_ == Line::Network) {
      server_.Stop();
    } else {
      pty_.CloseMaster();
    }
    ASSERT_TRUE(WaitOnPort(id, POLLHUP | POLLERR));
    GetCommError(id, nullptr);
  }

  void DeviceBack(int id) {
    if (line_ == Line::Network) {
      std::string error;
      ASSERT_TRUE(server_.Restart(&error)) << error;
      ASSERT_TRUE(PumpLong([id] { return comm_port_state(id) != S::Reconnecting; }));
    } else {
      ASSERT_TRUE(pty_.Open());
      std::filesystem::remove(link_);
      std::filesystem::create_symlink(pty_.slave, link_);
      ASSERT_TRUE(PumpUntil([id] { return comm_port_state(id) != S::WaitingForDevice; }));
    }
  }

  // Makes the case's event happen to port id.
  void Make(int id, Event what) {
    char buf[16];
    switch (what) {
      case Event::Open: break;
      case Event::Read:
        HostSendsAndTheyArrive(id);
        if (HasFatalFailure()) return;
        ASSERT_EQ(ReadComm(id, buf, sizeof buf), 2);
        break;
      case Event::RestEndsQuiet:
        ASSERT_TRUE(PumpUntil([id] { return comm_port_state(id) != S::Resting; }));
        break;
      case Event::RestEndsData: {   // seen at the tick that ends the rest
        HostSendsAndTheyArrive(id);
        if (HasFatalFailure()) return;
        PortState atTick = S::Resting;
        g_atFrame = [&atTick, id] { atTick = comm_port_state(id); };
        platform_at_next_frame(RunAtFrame);
        ASSERT_TRUE(PumpUntil([] { return g_frameRan; }));
        ASSERT_EQ(atTick, S::Deferred);
        return;
      }
      case Event::LoopWaits:
        ASSERT_TRUE(PumpUntil([id] { return comm_port_state(id) != S::Deferred; }));
        break;
      case Event::ProgramReads:
        ASSERT_EQ(ReadComm(id, buf, 2), 2);
        break;   // all it asked: no rest
      case Event::DeviceGoes: DeviceGoes(id); break;
      case Event::DeviceBack: DeviceBack(id); break;
      case Event::Close:
        ASSERT_EQ(CloseComm(id), 0);
        opened_.clear();
        break;
    }
  }

  Line line_ = Line::Link;
  std::string link_;
};

class PortMoves : public PortLife, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PortMoves, TheEventMakesTheMoveAndTheStripShowsIt) {
  const MoveCase& c = GetParam();
  const char* name = Map(c.line);
  if (c.from == S::Closed) {
    EXPECT_EQ(link_status_state(), LinkState::NotConnected);
    const int id = OpenAndSetUp(name);
    ASSERT_GE(id, 0);
    EXPECT_EQ(comm_port_state(id), c.to);
    EXPECT_EQ(link_status_state(), c.shown);
    return;
  }
  const int id = OpenAndSetUp(name);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  PortState after = S::Closed;
  LinkState shown = LinkState::NotConnected;
  Reach(id, c.from, [&] {
    Make(id, c.what);
    after = comm_port_state(id);
    shown = link_status_state();
  });
  if (HasFatalFailure()) return;
  EXPECT_EQ(comm_state_name(after), std::string(comm_state_name(c.to)));
  EXPECT_EQ(shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Table, PortMoves, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MoveCase>& i) {
                           return std::string(i.param.name);
                         });

// The one move the table leaves out: a network port whose server goes
// while it is Deferred stays Deferred (its line hangs up only once the
// program has read what the server sent); the program's read ends the
// wait, and then the loss is found.
TEST_F(PortLife, ANetworkPortIsNeverDeferredWhenItsServerGoes) {
  const int id = OpenAndSetUp(Map(Line::Network));
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  ASSERT_FALSE(comm_move_allowed(S::Deferred, S::Reconnecting));
  PortState afterLoss = S::Closed;
  PortState afterRead = S::Closed;
  Reach(id, S::Deferred, [&] {
    server_.Stop();
    NetLine* line = comm_net_line(comm_port(id)->fd);
    ASSERT_NE(line, nullptr);
    auto gone = [line] {
      std::lock_guard<std::mutex> held(line->lock);
      return line->gone;
    };
    for (int round = 0; round < kGuardMs / kPortPollMs && !gone(); ++round) {
      ::poll(nullptr, 0, kPortPollMs);
    }
    ASSERT_TRUE(gone());
    GetCommError(id, nullptr);
    afterLoss = comm_port_state(id);
    char buf[16];
    EXPECT_EQ(ReadComm(id, buf, sizeof buf), 2);
    afterRead = comm_port_state(id);
  });
  if (HasFatalFailure()) return;
  EXPECT_EQ(afterLoss, S::Deferred);
  EXPECT_EQ(afterRead, S::Resting);
  ASSERT_TRUE(PumpUntil([id] { return comm_port_state(id) == S::Reconnecting; }));
}

// Every row of the table the code checks has its case above, and every
// case is a move of the table.
TEST(PortMoveTable, EveryMoveHasACaseAndEveryCaseAMove) {
  auto same = [](const PortMove& m, const MoveCase& c) {
    return m.from == c.from && m.to == c.to && std::strcmp(m.event, c.event) == 0;
  };
  for (const PortMove& m : kPortMoves) {
    int cases = 0;
    for (const MoveCase& c : kCases) cases += same(m, c) ? 1 : 0;
    EXPECT_EQ(cases, 1) << comm_state_name(m.from) << " -> " << comm_state_name(m.to) << ": "
                        << m.event;
  }
  for (const MoveCase& c : kCases) {
    EXPECT_TRUE(comm_move_allowed(c.from, c.to)) << c.name;
  }
}

// The table in the comment at the head of comm_internal.h, row for row,
// is the one the code checks: the two cannot drift apart.
TEST(PortMoveTable, TheHeadersCommentIsTheCodesTable) {
  std::ifstream f(std::string(TLRX_SOURCE_DIR) + "/platform/serial/comm_internal.h");
  ASSERT_TRUE(f.is_open());
  std::vector<std::string> rows;
  bool inTable = false;
  for (std::string line; std::getline(f, line);) {
    if (line.rfind("//   ----", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.rfind("//   ", 0) != 0) break;
    rows.push_back(line.substr(5));
  }
  ASSERT_EQ(rows.size(), std::size(kPortMoves));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PortMove& m = kPortMoves[i];
    // Columns are two blanks or more apart.
    static const std::regex kGap(" {2,}");
    const std::vector<std::string> cols(
        std::sregex_token_iterator(rows[i].begin(), rows[i].end(), kGap, -1),
        std::sregex_token_iterator());
    ASSERT_EQ(cols.size(), 4u) << rows[i];
    EXPECT_EQ(cols[0], comm_state_name(m.from)) << rows[i];
    EXPECT_EQ(cols[1], comm_state_name(m.to)) << rows[i];
    EXPECT_EQ(cols[2], m.event) << rows[i];
    EXPECT_EQ(cols[3], m.madeBy) << rows[i];
  }
}

// A move outside the table is a programming error: a debug build stops at
// it; otherwise the port stays where it was and it is said once.
TEST_F(CommTest, AMoveOutsideTheTableIsRefusedAndSaidOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  CommPort* p = comm_port(id);
  ASSERT_FALSE(comm_move_allowed(S::Live, S::Deferred));
  tlrx_test::TakeDiagnostics();
  EXPECT_DEBUG_DEATH(EXPECT_FALSE(comm_set_state(p, S::Deferred)),
                     "internal error: COM2 cannot go from Live to Deferred; it stays Live");
  EXPECT_EQ(comm_port_state(id), S::Live);
  EXPECT_EQ(link_status_state(), LinkState::Connected);
#ifdef NDEBUG
  const std::vector<std::string> said = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "internal error: COM2 cannot go from Live to Deferred; it stays Live");
  EXPECT_FALSE(comm_set_state(p, S::Deferred));
  EXPECT_TRUE(tlrx_test::TakeDiagnostics().empty()) << "said once";
  EXPECT_EQ(comm_port_state(id), S::Live);
#endif
}

}   // namespace
}   // namespace net_test
