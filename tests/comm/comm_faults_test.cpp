// The port when its device's system calls fail: each fault put in through
// the failing device table, on a real pseudo-terminal pair underneath.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/comm.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/comm_other_users.h"
#include "platform/testing/comm_faults.h"
#include "tests/comm/pty_fixture.h"

namespace {

// Drives a port through its public calls while chosen device calls fail, and checks the result,
// the error bits and whether the port is still watched. Faults are armed just before the call they
// should hit, so the order of lines inside a test matters. The last test first counts the device
// calls of a clean session, then repeats the session once per call with that call failing,
// comparing the number of open descriptors each time.
int OpenDescriptors() {
  int n = 0;
  // The iterator's own descriptor is counted too; it is in both counts being compared, so it
  // cancels out.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class CommFaultTest : public CommTest {
 protected:
  // The table goes in before a test opens its port; a port opened without it runs on the "termios"
  // table.
  void SetUp() override {
    CommTest::SetUp();
    tlrx_test::InstallCommFaults();
  }
};

TEST_F(CommFaultTest, TheDefaultTableIsTheSystemsAndTheHookReplacesItPerPort) {
  tlrx_test::RemoveCommFaults();
  const int plain = OpenAndSetUp();
  ASSERT_GE(plain, 0);
  EXPECT_STREQ(comm_port(plain)->ops->name, "termios");
  ASSERT_EQ(CloseComm(plain), 0);
  opened_.clear();
  tlrx_test::InstallCommFaults();
  const int faulty = OpenAndSetUp();
  ASSERT_GE(faulty, 0);
  EXPECT_STREQ(comm_port(faulty)->ops->name, "faults");
  EXPECT_GT(tlrx_test::CommCalls(), 0);
  EXPECT_EQ(tlrx_test::CommCallsFailed(), 0);
}

TEST_F(CommFaultTest, RefusedSettingsWhileOpeningLeaveThePortClosed) {
  const int before = OpenDescriptors();
  tlrx_test::FailCommOp(CommOp::Tcsetattr, EIO);
  EXPECT_EQ(OpenComm("COM2", 4096, 4096), IE_HARDWARE);
  EXPECT_EQ(comm_port(0), nullptr);
  // An equal count shows that the descriptor opened before the refused setting was closed again.
  EXPECT_EQ(OpenDescriptors(), before);
  const int id = OpenAndSetUp();   // the fault was for one call: the next open works
  EXPECT_GE(id, 0);
}

TEST_F(CommFaultTest, ReadFaults) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  HostWrite("abc");
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 3; }));
  char buf[16];
  // EAGAIN: nothing, no error, the data still there for the next read.
  tlrx_test::FailCommOp(CommOp::Read, EAGAIN);
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
  EXPECT_EQ(GetCommError(id, nullptr), 0);
  ASSERT_EQ(ReadComm(id, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  // EIO: the device has gone.
  tlrx_test::FailCommOp(CommOp::Read, EIO);
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_FALSE(comm_read_watched(id));
}

TEST_F(CommFaultTest, ShortWritesKeepTheRestQueuedInOrder) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  // The 21 bytes cannot go out in one write of at most 3, yet WriteComm must report all 21 as
  // accepted, the unsent rest being queued.
  tlrx_test::LimitCommWrites(3);
  const std::string out = "0123456789abcdefghij\r";
  EXPECT_EQ(WriteComm(id, out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
  EXPECT_EQ(HostRead(out.size()), out);
  EXPECT_EQ(GetCommError(id, nullptr), 0);
}

TEST_F(CommFaultTest, AFailedWriteOfAGoneDeviceDropsTheQueue) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  tlrx_test::FailCommOp(CommOp::Write, EIO);
  // The result is 0, not an error code; the caller learns of the loss only from GetCommError.
  EXPECT_EQ(WriteComm(id, "lost", 4), 0);
  EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(kCommErrorVanished));
  EXPECT_FALSE(comm_write_watched(id));
}

TEST_F(CommFaultTest, LineErrorsCountedByTheDriverSetTheirBitsOnceAndTheDataStays) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  const struct {
    int overrun, frame, parity;
    UINT bit;
  } kCases[] = {
      {1, 0, 0, CE_OVERRUN},
      {0, 1, 0, CE_FRAME},
      {0, 0, 1, CE_RXPARITY},
      {2, 1, 1, CE_OVERRUN | CE_FRAME | CE_RXPARITY},
  };
  for (const auto& c : kCases) {
    HostWrite("xy");
    ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 2; }));
    tlrx_test::AddCommLineErrors(c.overrun, c.frame, c.parity);
    char buf[8];
    // A negative result still carries the count: -2 is two valid bytes in buf plus a pending
    // error.
    EXPECT_EQ(ReadComm(id, buf, sizeof buf), -2);   // data read, error pending
    EXPECT_EQ(std::string(buf, 2), "xy");
    EXPECT_EQ(GetCommError(id, nullptr), static_cast<int>(c.bit));
    // Reading the error clears it, so the next row starts with no bits set.
    EXPECT_EQ(GetCommError(id, nullptr), 0);
  }
}

// Every call of a whole session, failed in turn as a torture loop does: no
// crash, no descriptor left behind, and the port works once the faults end.
TEST_F(CommFaultTest, FailingEachCallInTurnLeaksNothing) {
  // Makes no assertions, because any step may be the one that fails; a failed open returns early,
  // with no port to close.
  const auto session = [&] {
    const int id = OpenComm("COM2", 4096, 4096);
    if (id < 0) return;
    // The look through /proc holds descriptors of its own until it answers.
    PumpUntil([] { return !comm_looking_for_other_users(); });
    DCB dcb{};
    GetCommState(id, &dcb);
    dcb.BaudRate = CBR_38400;
    dcb.fOutX = dcb.fInX = 1;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    SetCommState(&dcb);
    EnableCommNotification(id, hwnd_, 2000, -1);
    HostWrite("in\r");
    // Stopping on an error as well spares the full wait when the fault means the data will not
    // arrive.
    PumpUntil([&] { return InQueue(id) >= 3 || GetCommError(id, nullptr) != 0; });
    char buf[16];
    ReadComm(id, buf, sizeof buf);
    WriteComm(id, "out\r", 4);
    EscapeCommFunction(id, SETDTR);
    EscapeCommFunction(id, SETXOFF);
    EscapeCommFunction(id, SETXON);
    COMSTAT stat{};
    GetCommError(id, &stat);
    CloseComm(id);
    char drain[64];
    // Empties the master side, so output of this round is not left for the next.
    while (read(pty_.master, drain, sizeof drain) > 0) {
    }
  };
  session();
  const int calls = tlrx_test::CommCalls();
  ASSERT_GT(calls, 10);
  // Taken after a complete session, so descriptors that a first run leaves open for good do not
  // count as leaks.
  const int before = OpenDescriptors();
  // Up to call n a session runs as the clean one did, so each n from 1 to calls is reached even if
  // the fault then cuts the session short.
  for (int n = 1; n <= calls; ++n) {
    tlrx_test::InstallCommFaults();
    tlrx_test::FailNthCommCall(n, EIO);
    session();
    // Exactly one: the nth call was made and failed, and the count did not carry over from the
    // round before.
    EXPECT_EQ(tlrx_test::CommCallsFailed(), 1) << "call " << n;
    EXPECT_EQ(OpenDescriptors(), before) << "call " << n;
  }
  tlrx_test::InstallCommFaults();
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  HostWrite("ok");
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 2; }));
  char buf[4];
  EXPECT_EQ(ReadComm(id, buf, sizeof buf), 2);
}

}   // namespace
