// Operator events as the host receives them: the bytes on the far end of
// the pseudo-terminal for each event, one line per event.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "cgiout/events.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

// One operator event and the line it must produce. `raise` is a callable, so the table can hold
// calls with different functions and arguments; nothing is sent until the test body calls it.
struct EventCase {
  const char* name;
  std::function<int()> raise;
  const char* wire;   // what the host reads, CR included
};

// Element bytes from the integer encoding: 1 -> 41, 2 -> 42, 0 -> 40,
// 12 -> 4C, 59 -> 61 5B, 60 -> 61 5C, 61 -> 61 5D, 16 -> 60 50,
// 260 -> 68 44, 511 -> 6F 5F, 512 -> 60 70 40, -7 -> 57.
const EventCase kEvents[] = {
    {"Switch61Pressed", [] { return cgi_switch_change(61, 1); }, "$37 $20 $41 $61 $5d $42 \r"},
    {"Switch61Released", [] { return cgi_switch_change(61, 0); }, "$37 $20 $42 $61 $5d $42 \r"},
    {"State2IsARelease", [] { return cgi_switch_change(61, 2); }, "$37 $20 $42 $61 $5d $42 \r"},
    {"TouchCell12Pressed", [] { return cgi_switch_change(12, 1); }, "$37 $20 $41 $4c $40 \r"},
    {"Switch59EndsWith0", [] { return cgi_switch_change(59, 1); }, "$37 $20 $41 $61 $5b $40 \r"},
    {"Switch60EndsWith2", [] { return cgi_switch_change(60, 1); }, "$37 $20 $41 $61 $5c $42 \r"},
    {"Key260", [] { return cgi_kb_event(260); }, "$37 $20 $45 $68 $44 $42 \r"},
    {"Key16TakesTwoBytes", [] { return cgi_kb_event(16); }, "$37 $20 $45 $60 $50 $42 \r"},
    {"Key511TakesTwoBytes", [] { return cgi_kb_event(511); }, "$37 $20 $45 $6f $5f $42 \r"},
    {"Key512TakesThreeBytes", [] { return cgi_kb_event(512); }, "$37 $20 $45 $60 $70 $40 $42 \r"},
    {"DialMinus7", [] { return cgi_dial_motion(-7); }, "$37 $20 $43 $57 $42 \r"},
    {"Idle", [] { return cgi_send_idle(); }, "$37 $20 $44 $42 \r"},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// EventCase. With it a failing case is printed by name, not as a dump of the struct's bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class Outbound : public AppTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(Outbound, EventReachesTheHostAsOneLine) {
  Start();
  ASSERT_TRUE(Connected());
  const EventCase& c = GetParam();
  EXPECT_EQ(c.raise(), 0);
  const std::string expected = c.wire;
  // The length of the expected line sets how many bytes are read, so `wire` must include the blank
  // before the CR.
  EXPECT_EQ(ReadHost(expected.size()), expected);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cgi_enc_str)), expected)
      << "the buffer keeps the last line sent";
}

// The names become part of the test names, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Events, Outbound, ::testing::ValuesIn(kEvents),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(AppTest, PressAndReleaseArriveInOrder) {
  Start();
  ASSERT_TRUE(Connected());
  // 64 is 2 * 32 + 0, which gives the bytes 62 40. Press and release differ only in the third
  // element, $41 against $42.
  cgi_switch_change(64, 1);
  cgi_switch_change(64, 0);
  const std::string expected = "$37 $20 $41 $62 $40 $42 \r$37 $20 $42 $62 $40 $42 \r";
  EXPECT_EQ(ReadHost(expected.size()), expected);
}

TEST_F(AppTest, EventsWhileDisconnectedAreDropped) {
  Start();
  // Command 257 disconnects; 256 further down connects again.
  SendMessage(hWnd_, WM_COMMAND, 257, 0);
  ASSERT_FALSE(Connected());
  // The result is 0 here too, so it does not tell whether the line was sent. 97 is 3 * 32 + 1,
  // hence $63 $41.
  EXPECT_EQ(cgi_kb_event(97), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cgi_enc_str)), "$37 $20 $45 $63 $41 $42 \r")
      << "the line is built all the same";
  // Reconnected, the next event is the first thing the host sees.
  SendMessage(hWnd_, WM_COMMAND, 256, 0);
  ASSERT_TRUE(Connected());
  cgi_send_idle();
  const std::string idle = "$37 $20 $44 $42 \r";
  // Asks for one byte more than the idle line and gives up after a short wait. A key line kept
  // from before would show up first, with $45 where idle has $44, and a stray byte after the line
  // would make the result too long.
  EXPECT_EQ(ReadHost(idle.size() + 1, 300), idle);
}

TEST_F(AppTest, WriteCommByteSendsOneByte) {
  Start();
  ASSERT_TRUE(Connected());
  // The byte goes out as it is, with no hex escape and no CR.
  EXPECT_TRUE(WriteCommByte(hWnd_, 'x'));
  EXPECT_EQ(ReadHost(1), "x");
}

}   // namespace
}   // namespace tty_test
