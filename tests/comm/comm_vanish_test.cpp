// A device that vanishes while the port is open (the host's end of the
// pseudo-terminal closed, as when a USB adapter is pulled): reported once,
// not watched any more, writes dropped, and the port opens again once the
// device is back.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/comm.h"
#include "platform/messages.h"
#include "platform/serial/comm_internal.h"
#include "tests/comm/pty_fixture.h"

namespace {

constexpr int kReceiveThreshold = 2000;

TEST_F(CommTest, VanishedDeviceIsReportedOnceAndNotWatchedAgain) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  pty_.CloseMaster();

  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);   // exactly, so the handler reads it
  EXPECT_EQ(m.wParam, id);
  EXPECT_FALSE(comm_read_watched(id));
  EXPECT_FALSE(comm_write_watched(id));

  char buf[16];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);   // 0 bytes, error pending: -0
  COMSTAT stat{};
  EXPECT_EQ(GetCommError(id, &stat), static_cast<int>(kCommErrorVanished));
  EXPECT_EQ(GetCommError(id, &stat), 0);   // once
  EXPECT_EQ(stat.cbInQue, 0u);
  EXPECT_EQ(WriteComm(id, "lost", 4), 0);   // dropped quietly
  EXPECT_EQ(GetCommError(id, nullptr), 0);
  EXPECT_EQ(EscapeCommFunction(id, CLRDTR), 0);

  // Reads re-arm nothing: a hung-up descriptor stays readable for ever.
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
  EXPECT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  EXPECT_FALSE(comm_read_watched(id));
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(GetCommError(id, nullptr), 0);
}

TEST_F(CommTest, VanishingWhileANotificationIsOutstandingAddsNoSecond) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  HostWrite("abc");
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  // The program has not read yet when the device goes.
  pty_.CloseMaster();
  PumpSome();
  EXPECT_TRUE(TakeNotices().empty());
  char buf[16];
  ReadComm(id, buf, sizeof buf);   // finds the hang-up
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_FALSE(comm_read_watched(id));
}

TEST_F(CommTest, VanishingWithBytesQueuedStopsWatchingForWrites) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  HostWrite(std::string(1, 0x13) + "M");   // XOFF: our queue keeps what we write
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 1; }));
  char marker;
  ASSERT_EQ(ReadComm(id, &marker, 1), 1);
  ASSERT_EQ(WriteComm(id, "queued", 6), 6);
  ASSERT_TRUE(comm_write_watched(id));
  pty_.CloseMaster();
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_FALSE(comm_write_watched(id));
  COMSTAT stat{};
  EXPECT_EQ(GetCommError(id, &stat), static_cast<int>(kCommErrorVanished));
  EXPECT_EQ(stat.cbOutQue, 0u);
}

TEST_F(CommTest, VanishWithoutNotificationsIsFoundByTheNextCall) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  pty_.CloseMaster();
  char buf[4];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(CommTest, PortOpensAgainOnceTheDeviceIsBack) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  ASSERT_TRUE(EnableCommNotification(id, hwnd_, kReceiveThreshold, -1));
  pty_.CloseMaster();
  MSG m{};
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  // The operator disconnects; the device comes back (a new node, as a
  // re-plugged adapter may get); the operator connects again.
  EXPECT_EQ(EnableCommNotification(id, 0, -1, -1), TRUE);
  EXPECT_EQ(CloseComm(id), 0);
  opened_.clear();
  ASSERT_TRUE(pty_.Open());
  WritePorts({"COM2=" + pty_.slave});
  const int again = OpenAndSetUp();
  ASSERT_GE(again, 0);
  ASSERT_TRUE(EnableCommNotification(again, hwnd_, kReceiveThreshold, -1));
  HostWrite("back\r");
  ASSERT_TRUE(WaitNotice(&m));
  EXPECT_EQ(LOWORD(m.lParam), CN_RECEIVE);
  char buf[16];
  EXPECT_EQ(ReadComm(again, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "back\r");
  EXPECT_EQ(GetCommError(again, nullptr), 0);
  EXPECT_EQ(WriteComm(again, "hi", 2), 2);
  EXPECT_EQ(HostRead(2), "hi");
}

}   // namespace
