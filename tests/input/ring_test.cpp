// The display list's append, replay and rewind rules, and what a replay
// shows once the writer has overtaken the reader or the rewind mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "tests/input/recording_decoder.h"
#include "tests/input/ring_support.h"

namespace input_test {
namespace {

using Records = std::vector<std::string>;

const std::string kRecordA = "\x20\x40\x40\x4a\x4a";
const std::string kRecordB = "\x21\x41";
const std::string kRecordC = "\x22\x98HI\x9c";
const std::string kClear = "04";

TEST_F(Ring, ReplaysOnlyWhatWasAddedSinceTheLastReplay) {
  Append(kRecordA);
  Append(kRecordB);
  EXPECT_EQ(Replay(), (Records{kRecordA, kRecordB}));
  Append(kRecordC);
  EXPECT_EQ(Replay(), (Records{kRecordC}));
  EXPECT_EQ(Replay(), Records{});
  EXPECT_EQ(fposread, fposwrite);
}

TEST_F(Ring, EmptyRecordIsOneNulAndReplaysAsAnEmptyRecord) {
  EXPECT_EQ(Append(""), 0);
  EXPECT_EQ(fposwrite, 1u);
  EXPECT_EQ(bigBuf[0], 0);
  EXPECT_EQ(Replay(), (Records{""}));
}

TEST_F(Ring, RewindReplaysFromTheLastClear) {
  for (const auto& r : {kRecordA, kClear, kRecordB, kRecordC}) Append(r);
  EXPECT_EQ(Replay(), (Records{kRecordA, kClear, kRecordB, kRecordC}));
  EXPECT_EQ(rewindInputFile(), 0);
  EXPECT_EQ(Replay(), (Records{kClear, kRecordB, kRecordC}));
}

TEST_F(Ring, ClearMovesTheMarkWhenAppendedNotWhenReplayed) {
  const std::string clear2 = kClear + "\x41";
  for (const auto& r : {kRecordA, kClear, kRecordB}) Append(r);
  Replay();
  Append(clear2);
  Append(kRecordC);
  rewindInputFile();
  EXPECT_EQ(Replay(), (Records{clear2, kRecordC}));
}

// The interpreter's state is kept just before the mark's record is first
// carried out and given back whenever a replay comes to it again; each
// step: what is appended, whether a rewind comes first, and the state calls
// of the replay that follows (with the records decoded before each).
struct MarkStep {
  std::vector<std::string> append;
  bool rewind;
  std::vector<std::string> calls;
};
struct MarkCase {
  const char* name;
  std::vector<MarkStep> steps;
};

const MarkCase kMarkCases[] = {
    {"live, then a rewind", {{{kClear, kRecordA}, false, {"save 0"}}, {{}, true, {"restore 0"}}}},
    {"the clear after earlier records",
     {{{kRecordA, kClear, kRecordB}, false, {"save 1"}},
      {{kRecordC}, false, {}},
      {{}, true, {"restore 0"}}}},
    {"no clear yet: position 0 holds the start-up state",
     {{{kRecordA, kRecordB}, false, {"save 0"}}, {{}, true, {"restore 0"}}}},
    {"a new clear is a new mark",
     {{{kClear, kRecordA}, false, {"save 0"}},
      {{kClear, kRecordB}, false, {"save 0"}},
      {{}, true, {"restore 0"}}}},
    {"rewound before the live path reached the clear",
     {{{kRecordA}, false, {"save 0"}},
      {{kClear, kRecordB}, true, {"save 0"}},
      {{}, true, {"restore 0"}}}},
    {"two clears in one read",
     {{{kClear, kRecordA, kClear, kRecordB}, false, {"save 2"}}, {{}, true, {"restore 0"}}}},
};

TEST_F(Ring, TheStateAtTheMarkIsKeptOnceAndGivenBackAtEveryRewind) {
  for (const MarkCase& c : kMarkCases) {
    ClearRing();
    int step = 0;
    for (const MarkStep& s : c.steps) {
      for (const std::string& r : s.append) Append(r);
      if (s.rewind) rewindInputFile();
      Replay();
      EXPECT_EQ(TakeStateCalls(), s.calls) << c.name << ", step " << step;
      ++step;
    }
  }
}

// Past the bound the replay shows the survivors on a clear of its own,
// from the start-up state; the lost mark keeps nothing.
TEST_F(Ring, ALappedReplayStartsFromTheStartUpState) {
  for (std::size_t i = 0; i < 100; ++i) Append(Numbered(i, 255));
  Replay();
  const std::vector<std::string> calls = TakeStateCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "startup 0");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "restore 0"), 0);
}

TEST_F(Ring, RewindBeforeAnyClearReplaysFromPositionZero) {
  for (const auto& r : {kRecordA, kRecordB, kRecordC}) Append(r);
  Replay();
  rewindInputFile();
  EXPECT_EQ(fposread, 0u);
  EXPECT_EQ(Replay(), (Records{kRecordA, kRecordB, kRecordC}));
}

TEST_F(Ring, RecordHoldingFFIsReplayedWholeInOneCall) {
  std::string every;
  for (int b = 1; b <= 255; ++b) every += static_cast<char>(b);
  for (const auto& r : {std::string("\x30\xff\x41\xff"), std::string("\xff"), every}) {
    Append(r);
    EXPECT_EQ(Replay(), (Records{r}));
  }
}

// Records whose bytes run past the ring's last byte, ending at its last
// byte, on its first, and further on.
TEST_F(Ring, RecordWrappingAtTheEndIsReplayedWhole) {
  const std::uint32_t start = kTestRingBytes - 10;
  for (std::size_t length : {9u, 10u, 20u, 255u}) {
    ClearRing();
    fposwrite = fposread = start;
    const std::string r = Numbered(length, length);
    Append(r);
    EXPECT_EQ(fposwrite, (start + length + 1) % kTestRingBytes);
    EXPECT_EQ(Replay(), (Records{r})) << "length " << length;
  }
}

TEST_F(Ring, RecordWrapsAfterTheRingFillsNaturally) {
  Records all;
  std::uint32_t written = 0;
  for (std::size_t i = 0; written + 200 < kTestRingBytes; ++i) {
    all.push_back(Numbered(i, 150));
    Append(all.back());
    written += 151;
  }
  EXPECT_EQ(Replay(), all);
  const std::string across = Numbered(999, 255);
  Append(across);
  ASSERT_LT(fposwrite, written);   // it wrapped
  EXPECT_EQ(Replay(), (Records{across}));
}

TEST_F(Ring, ResetLeavesOneClearAtPositionZero) {
  for (const auto& r : {kRecordA, kClear, kRecordB}) Append(r);
  EXPECT_EQ(resetInputFile(), 0);
  EXPECT_EQ(fposwrite, 3u);
  EXPECT_EQ(fposread, 0u);
  EXPECT_EQ(fposrewind, 0u);
  EXPECT_EQ(Replay(), (Records{kClear}));
  Append(kRecordC);
  rewindInputFile();
  EXPECT_EQ(Replay(), (Records{kClear, kRecordC}));
}

TEST_F(Ring, UpToDateOnlyWhenNothingIsLeftToReplay) {
  EXPECT_EQ(inputFileUpToDate(), 1);
  Append(kRecordA);
  EXPECT_EQ(inputFileUpToDate(), 0);
  Replay();
  EXPECT_EQ(inputFileUpToDate(), 1);
  rewindInputFile();
  EXPECT_EQ(inputFileUpToDate(), 0);
  Replay();
  EXPECT_EQ(inputFileUpToDate(), 1);
}

TEST_F(Ring, RecordLongerThanTheReplayBufferIsRefused) {
  EXPECT_EQ(Append(std::string(INPUT_RECORD_MAX + 1, 'x')), -1);
  EXPECT_EQ(Append(std::string(3000, 'x')), -1);
  EXPECT_EQ(fposwrite, 0u);
  EXPECT_EQ(inputFileUpToDate(), 1);
  const std::string longest = Numbered(1, INPUT_RECORD_MAX);
  EXPECT_EQ(Append(longest), 0);
  EXPECT_EQ(Replay(), (Records{longest}));
}

// --- The writer overtakes the reader ---------------------------------------

struct LapCase {
  std::size_t recordBytes;   // each record with its NUL
  std::size_t count;
};

// Appends `count` numbered records without a replay; returns them.
Records AppendUnpainted(const LapCase& c) {
  Records all;
  for (std::size_t i = 0; i < c.count; ++i) {
    all.push_back(Numbered(i, c.recordBytes - 1));
    Append(all.back());
  }
  return all;
}

// What survives: every record that starts after the oldest byte left,
// which is the one a ring's length before the write position; once records
// were lost, on a cleared LCD (the replay's own clear first).
Records WholeRecordsLeft(const Records& all, std::size_t recordBytes) {
  const std::size_t total = all.size() * recordBytes;
  Records left;
  if (total > kTestRingBytes) left.push_back(kClear);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (total <= kTestRingBytes || i * recordBytes > total - kTestRingBytes) left.push_back(all[i]);
  return left;
}

const LapCase kLapCases[] = {
    {256, 39},                // 9984 bytes: not lapped
    {250, 40},                // exactly a ring's worth pending: read and write positions meet
    {256, 40},                // lapped by 240 bytes, in the middle of the first record
    {250, 41},                // lapped by exactly one record: the oldest left starts a record
    {100, 101},               // lapped by one byte
    {256, 50},   {4, 9000},   // short records, many laps
    {256, 4000},              // about a hundred laps
};

TEST_F(Ring, LappedReaderReplaysOnlyWholeRecordsUpToTheNewest) {
  for (const auto& c : kLapCases) {
    ClearRing();
    const Records all = AppendUnpainted(c);
    const Records got = Replay();
    EXPECT_EQ(got, WholeRecordsLeft(all, c.recordBytes))
        << c.count << " records of " << c.recordBytes << " bytes";
    EXPECT_EQ(got.back(), all.back());
    EXPECT_LE(longestDecoded, static_cast<std::size_t>(INPUT_RECORD_MAX));
    EXPECT_EQ(inputFileUpToDate(), 1);
    EXPECT_EQ(fposread, fposwrite);
  }
}

TEST_F(Ring, OverwrittenMarkRewindsToWholeRecordsOnly) {
  for (const auto& c : kLapCases) {
    ClearRing();
    Append(kRecordA);   // before the clear: never shown by a rewind
    Replay();
    Records all;
    for (std::size_t i = 0; i < c.count; ++i) {
      all.push_back(Numbered(i, c.recordBytes - 1));
      if (i == 0) all.back().replace(0, 2, kClear);
      Append(all.back());
      if (i % 30 == 29) Replay();   // painted as it came in
    }
    Replay();
    rewindInputFile();
    const Records got = Replay();
    EXPECT_EQ(got, WholeRecordsLeft(all, c.recordBytes))
        << c.count << " records of " << c.recordBytes << " bytes";
    const bool markSurvives = c.count * c.recordBytes <= kTestRingBytes;
    EXPECT_EQ(got.front() == all.front(), markSurvives);
  }
}

TEST_F(Ring, AppendsWhileLappedKeepResumingOnRecordBoundaries) {
  // Paint only every 45th record: the reader is lapped again and again.
  std::size_t next = 0;
  Records since;
  for (std::size_t round = 0; round < 30; ++round) {
    since.clear();
    for (std::size_t i = 0; i < 45; ++i) {
      since.push_back(Numbered(next++, 200 + round % 50));
      Append(since.back());
    }
    EXPECT_EQ(Replay(), WholeRecordsLeft(since, 201 + round % 50));
  }
}

// --- A ring that someone else wrote into -----------------------------------

TEST_F(Ring, RunLongerThanTheReplayBufferIsDroppedNotDecoded) {
  const std::string good = "\x22\x41\x42";
  std::string bytes(600, 'A');
  bytes += '\0';
  bytes += good;
  bytes += '\0';
  std::memcpy(bigBuf, bytes.data(), bytes.size());
  fposwrite = static_cast<std::uint32_t>(bytes.size());
  inputPendingBytes = fposwrite;
  EXPECT_EQ(Replay(), (Records{good}));
}

TEST_F(Ring, LappedRingWithoutAnyRecordEndShowsOnlyAClearedLcd) {
  std::memset(bigBuf, 'A', sizeof bigBuf);
  fposwrite = fposread = 1234;
  inputPendingBytes = INPUT_LAPPED;
  EXPECT_EQ(Replay(), Records{kClear});
  EXPECT_EQ(inputFileUpToDate(), 1);
}

TEST_F(Ring, StrayPositionsAreKeptInsideTheRing) {
  fposwrite = 5 * kTestRingBytes + 7;
  fposread = fposwrite;
  Append(kRecordB);
  EXPECT_EQ(fposwrite, 7u + kRecordB.size() + 1);
  EXPECT_EQ(Replay(), (Records{kRecordB}));
}

}   // namespace
}   // namespace input_test
