// Data both ways through the port, and the transmit queue when the host
// does not take what we send: held by XOFF, or simply not reading.
#include <gtest/gtest.h>

#include <string>

#include "platform/comm.h"
#include "platform/serial/comm_internal.h"
#include "tests/comm/pty_fixture.h"

namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
// What a pseudo-terminal's kernel side can hold on its way to the master:
// the tty buffer memory limit (64 KiB) plus the line discipline's 4 KiB.
constexpr std::size_t kPtyKernelBound = (64u << 10) + (4u << 10);

// Every byte value except the two flow-control characters, which the line
// discipline takes for itself on the way in.
std::string AllBytesButFlowControl() {
  std::string s;
  for (int b = 0; b < 256; ++b) {
    if (b != kXon && b != kXoff) s.push_back(static_cast<char>(b));
  }
  return s;
}

std::string Pattern(std::size_t n, std::size_t seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i + seed) % 26);
  return s;
}

TEST_F(CommTest, BytesTravelUnchangedBothWays) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  const std::string in = AllBytesButFlowControl() + "$30$34\r";
  HostWrite(in);
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= in.size(); }));
  char buf[2001];
  std::string got;
  while (got.size() < in.size()) {
    const int n = ReadComm(id, buf, 2000);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, in);
  EXPECT_EQ(ReadComm(id, buf, 2000), 0);   // empty now, and no error

  const std::string out = AllBytesButFlowControl() + "\r";
  EXPECT_EQ(WriteComm(id, out.data(), static_cast<int>(out.size())), static_cast<int>(out.size()));
  EXPECT_EQ(HostRead(out.size()), out);
}

TEST_F(CommTest, ReadTakesAtMostWhatIsAsked) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  HostWrite("abcdef");
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 6; }));
  char buf[4] = {0, 0, 0, 0x7F};
  EXPECT_EQ(ReadComm(id, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(buf[3], 0x7F);
  EXPECT_EQ(InQueue(id), 3u);
  EXPECT_EQ(ReadComm(id, buf, 0), 0);
  EXPECT_EQ(ReadComm(id, nullptr, 3), 0);
}

TEST_F(CommTest, HostHoldingXoffFillsTheQueueToItsSizeAndXonDrainsIt) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  // XOFF, then a marker: once the marker can be read, the XOFF has been seen.
  HostWrite(std::string(1, kXoff) + "M");
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 1; }));
  char marker = 0;
  ASSERT_EQ(ReadComm(id, &marker, 1), 1);
  ASSERT_EQ(marker, 'M');

  const std::string sent = Pattern(kCommTxQueueBytes + 1000, 0);
  EXPECT_EQ(WriteComm(id, sent.data(), static_cast<int>(sent.size())),
            static_cast<int>(kCommTxQueueBytes));
  EXPECT_EQ(WriteComm(id, "more", 4), 0);   // full: cut short, nothing grows
  COMSTAT stat{};
  EXPECT_EQ(GetCommError(id, &stat), 0);   // a short write is not an error
  EXPECT_EQ(stat.cbOutQue, kCommTxQueueBytes);
  EXPECT_TRUE(comm_write_watched(id));
  PumpSome();
  EXPECT_EQ(read(pty_.master, &marker, 1), -1);   // nothing went out while held

  HostWrite(std::string(1, kXon));
  EXPECT_EQ(HostRead(kCommTxQueueBytes), sent.substr(0, kCommTxQueueBytes));
  EXPECT_TRUE(PumpUntil([&] { return !comm_write_watched(id); }));
  EXPECT_EQ(WriteComm(id, "ok", 2), 2);
  EXPECT_EQ(HostRead(2), "ok");
}

TEST_F(CommTest, HostNotReadingBoundsWhatIsAcceptedAndLosesNothing) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  constexpr std::size_t kChunk = 1000;
  std::string accepted;
  for (int round = 0; round < 1000; ++round) {
    const std::string chunk = Pattern(kChunk, accepted.size());
    const int n = WriteComm(id, chunk.data(), static_cast<int>(chunk.size()));
    ASSERT_GE(n, 0);
    accepted.append(chunk, 0, static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  EXPECT_EQ(WriteComm(id, "x", 1), 0);
  EXPECT_LE(accepted.size(), kCommTxQueueBytes + kPtyKernelBound);
  COMSTAT stat{};
  GetCommError(id, &stat);
  EXPECT_GE(stat.cbOutQue, kCommTxQueueBytes);   // our queue is full
  EXPECT_EQ(HostRead(accepted.size()), accepted);
}

TEST_F(CommTest, ClosingWithBytesStillQueuedNeitherHangsNorLeaks) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  HostWrite(std::string(1, kXoff) + "M");
  ASSERT_TRUE(PumpUntil([&] { return InQueue(id) >= 1; }));
  const std::string sent = Pattern(kCommTxQueueBytes, 0);
  ASSERT_EQ(WriteComm(id, sent.data(), static_cast<int>(sent.size())),
            static_cast<int>(kCommTxQueueBytes));
  EXPECT_EQ(CloseComm(id), 0);
  opened_.clear();
  EXPECT_FALSE(comm_write_watched(id));
  EXPECT_GE(OpenAndSetUp(), 0);   // and the port is free again
}

}   // namespace
