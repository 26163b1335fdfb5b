// The replay's schedule: the host side of a capture only, timed from its
// first byte, due at the recorded time divided by the speed, or all at once
// unpaced; a rewind starts it over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tools/demo/demo_replay.h"

namespace {

std::string WriteCapture(const std::string& body) {
  const std::string path = ::testing::TempDir() + "replay_" + std::to_string(getpid()) + ".cap";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(("# tellurix capture 1\n" + body).c_str(), f);
  std::fclose(f);
  return path;
}

TEST(ReplaySchedule, ScheduleFollowsTheRecordedTimesOfTheHostSide) {
  const std::string path = WriteCapture(
      "100 open /dev/pts/1\n"
      "1000 rx A\\r\n"
      "1200 tx \\x11\n"   // the program's side: not played
      "1500 rx B\\x00\\r\n"
      "3000 error 1024\n"
      "4000 rx C\n");
  demo::Replay r;
  std::string error;
  ASSERT_TRUE(demo::replay_load(path, r, error)) << error;
  std::remove(path.c_str());
  ASSERT_EQ(r.chunks.size(), 3u);

  // At speed 1 the chunks are due at 0, 500 and 3000 ms; at speed 2 at half that.
  std::string out;
  demo::replay_due(r, 0, 1, out);
  EXPECT_EQ(out, "A\r");
  out.clear();
  demo::replay_due(r, 499, 1, out);
  EXPECT_EQ(out, "");
  EXPECT_DOUBLE_EQ(demo::replay_next_due(r, 1), 500);
  demo::replay_due(r, 500, 1, out);
  EXPECT_EQ(out, std::string("B\0\r", 3));
  out.clear();
  EXPECT_DOUBLE_EQ(demo::replay_next_due(r, 2), 1500);
  demo::replay_due(r, 1499, 2, out);
  EXPECT_EQ(out, "");
  demo::replay_due(r, 1500, 2, out);
  EXPECT_EQ(out, "C");
  EXPECT_TRUE(demo::replay_done(r));
  EXPECT_LT(demo::replay_next_due(r, 1), 0);

  demo::replay_rewind(r);
  out.clear();
  demo::replay_due(r, 0, 0, out);   // unpaced: everything at once
  EXPECT_EQ(out, std::string("A\rB\0\rC", 6));
  EXPECT_TRUE(demo::replay_done(r));
}

TEST(ReplaySchedule, MalformedCaptureLeavesNothingToPlay) {
  const std::string path = WriteCapture("0 rx A\n1 rx \\x4\n");
  demo::Replay r;
  std::string error;
  EXPECT_FALSE(demo::replay_load(path, r, error));
  EXPECT_EQ(error, path + ":3: \\x needs two hexadecimal digits");
  EXPECT_TRUE(r.chunks.empty());
  std::remove(path.c_str());
}

TEST(ReplaySchedule, ACaptureCutInItsLastRecordPlaysEveryRecordBeforeIt) {
  const std::string path = WriteCapture("0 rx A\\r\n5 tx B\n9 rx C\\x4");
  demo::Replay r;
  std::string error;
  std::string warning;
  ASSERT_TRUE(demo::replay_load(path, r, error, &warning)) << error;
  EXPECT_EQ(warning,
            path + ":4: the last line has no line end (the capture was cut short); dropped");
  ASSERT_EQ(r.chunks.size(), 1u);
  EXPECT_EQ(r.chunks[0].second, "A\r");
  std::remove(path.c_str());
}

}   // namespace
