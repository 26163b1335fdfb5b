// WM_COMMNOTIFY: one notification while data waits, none again until the
// program reads, and none at all once notification is turned off.
#include <gtest/gtest.h>

#include <string>

#include "platform/comm.h"
#include "platform/messages.h"
#include "platform/serial/comm_internal.h"
#include "tests/comm/pty_fixture.h"

namespace {

constexpr int kReceiveThreshold = 2000;

TEST_F(CommTest, DataPostsOneReceiveNotificationUntilItIsRead) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  EXPECT_TRUE(comm_read_watched(id));
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());   // nothing waits, nothing is said

  HostWrite("$30$34\r");
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(m.hwnd, hwnd_);
  EXPECT_EQ(m.wParam, id);
  EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);   // exactly CN_RECEIVE
  EXPECT_EQ(HIWORD(m.lParam), 0);

  // More data before the program reads: no second notification, and the
  // descriptor is not watched, so the waiting data cannot spin the loop.
  HostWrite("$20$4a\r");
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 14; }));
  EXPECT_FALSE(comm_read_watched(id));
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());

  // The program reads everything: the descriptor rests for a display
  // frame, so a host's trickle is read in frames, then it is watched again
  // and quiet while nothing comes.
  char buf[2001];
  EXPECT_EQ(ReadComm(id, buf, 2000), 14);
  EXPECT_FALSE(comm_read_watched(id));
  ASSERT_TRUE(PumpUntil([&] { return comm_read_watched(id); }));
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());

  // New data: a new notification.
  HostWrite("x\r");
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);
  EXPECT_EQ(ReadComm(id, buf, 2000), 2);
}

TEST_F(CommTest, ReadThatLeavesDataWaitingIsFollowedByANewNotification) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  HostWrite("0123456789");
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 10; }));
  char buf[4];
  ASSERT_EQ(ReadComm(id, buf, 4), 4);
  // Six bytes are left: they are announced again, once.
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());
}

// Data that comes while the descriptor rests after a read is announced
// once when the rest is over, all of it, in order.
TEST_F(CommTest, DataDuringTheRestAfterAReadIsAnnouncedOnceAfterIt) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  HostWrite("ab");
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 2; }));
  char buf[16];
  ASSERT_EQ(ReadComm(id, buf, sizeof buf), 2);
  HostWrite("cd");
  HostWrite("ef");
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 4; }));
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());
  ASSERT_EQ(ReadComm(id, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "cdef");
}

TEST_F(CommTest, NullWindowEndsNotification) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  ASSERT_TRUE(EnableCommNotification(id, 0, -1, -1));
  EXPECT_FALSE(comm_read_watched(id));
  HostWrite("abc");
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 3; }));
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());
  char buf[8];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 3);   // the data is still there to read
}

TEST_F(CommTest, EventModeAnnouncesReceivedCharactersAsEvents) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  UINT* word = SetCommEventMask(id, EV_RXCHAR);
  ASSERT_NE(word, nullptr);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, -1, -1));
  HostWrite("q");
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(LOWORD(m.lParam), CN_EVENT);
  EXPECT_EQ(*word & EV_RXCHAR, EV_RXCHAR);
  EXPECT_EQ(GetCommEventMask(id, EV_RXCHAR), EV_RXCHAR);
  EXPECT_EQ(GetCommEventMask(id, EV_RXCHAR), 0u);   // read and cleared
  char buf[4];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 1);
}

TEST_F(CommTest, NoEventsEnabledMeansNoNotificationInEventMode) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, -1, -1));
  EXPECT_FALSE(comm_read_watched(id));
  HostWrite("q");
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 1; }));
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());
}

}   // namespace
