// The display list against a naive model of it: the stream of every record
// ever appended, with absolute byte positions that never wrap. Long random
// runs of appends, replays, rewinds and resets, with stretches that paint
// seldom or never, so the writer laps both the reader and the rewind mark.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "tests/input/recording_decoder.h"
#include "tests/input/ring_support.h"

namespace input_test {
namespace {

using Records = std::vector<std::string>;

struct ModelRecord {
  std::uint64_t start;   // absolute position of its first byte
  std::string bytes;
};

// The ring as a plain list: a replay from a position a ring's length or
// less behind the writer shows every record from there; from further back,
// a clear and then the records that start after the oldest byte still held.
struct Model {
  std::deque<ModelRecord> records;
  std::uint64_t write = 0, read = 0, mark = 0;
  int lappedReplays = 0, lappedRewinds = 0;

  void Append(const std::string& r) {
    if (r.size() >= 2 && r[0] == '0' && r[1] == '4') mark = write;
    records.push_back({write, r});
    write += r.size() + 1;
    // Nothing older than a ring and a record behind the writer is ever shown.
    while (records.front().start + 2 * kTestRingBytes < write) records.pop_front();
  }
  Records Replay() {
    const bool lapped = write - read > kTestRingBytes;
    if (lapped) ++lappedReplays;
    const std::uint64_t from = lapped ? write - kTestRingBytes + 1 : read;
    Records out;
    if (lapped) out.push_back("04");
    for (const auto& r : records)
      if (r.start >= from) out.push_back(r.bytes);
    read = write;
    return out;
  }
  void Rewind() {
    if (write - mark > kTestRingBytes) ++lappedRewinds;
    read = mark;
  }
  void Reset() {
    records.clear();
    write = read = mark = 0;
    Append("04");
  }
};

std::string RandomRecord(std::mt19937& rng, bool clear) {
  std::uniform_int_distribution<int> len(0, INPUT_RECORD_MAX), byte(1, 255);
  std::string r(static_cast<std::size_t>(len(rng)), '\0');
  for (auto& ch : r) ch = static_cast<char>(byte(rng));
  if (clear) {
    if (r.size() < 2) r.resize(2);
    r[0] = '0';
    r[1] = '4';
  }
  return r;
}

// One phase of the run: how often the window paints, the host clears and
// the list is rewound.
struct Phase {
  double replay, clear, rewind;
};
const Phase kPhases[] = {
    {0.5, 0.05, 0.05},    // painting as data comes in
    {0.02, 0.01, 0.01},   // painting seldom: the reader is lapped
    {0.0, 0.0, 0.0},      // no paint, no clear: reader and mark lapped
    {0.3, 0.0, 0.2},      // no clear for long: the mark is lapped
    {0.1, 0.3, 0.1},      // clears everywhere
};

void RunAgainstModel(unsigned seed, int steps) {
  ClearRing();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> p(0.0, 1.0);
  Model model;
  const Phase* phase = &kPhases[0];
  for (int step = 0; step < steps; ++step) {
    if (step % 500 == 0) phase = &kPhases[rng() % std::size(kPhases)];
    const double roll = p(rng);
    if (roll < 0.0005) {
      resetInputFile();
      model.Reset();
    } else if (roll < 0.0005 + phase->replay) {
      readInputFile();
      const Records got = TakeDecoded();
      ASSERT_EQ(got, model.Replay()) << "seed " << seed << " step " << step;
    } else if (roll < 0.0005 + phase->replay + phase->rewind) {
      rewindInputFile();
      model.Rewind();
    } else {
      const std::string r = RandomRecord(rng, p(rng) < phase->clear);
      ASSERT_EQ(Append(r), 0);
      model.Append(r);
    }
    ASSERT_EQ(fposwrite, model.write % kTestRingBytes) << "step " << step;
    ASSERT_EQ(fposrewind, model.mark % kTestRingBytes) << "step " << step;
    ASSERT_EQ(inputFileUpToDate(), model.read == model.write ? 1 : 0) << "step " << step;
    ASSERT_LT(fposread, kTestRingBytes);
  }
  // The run must have exercised both kinds of overrun.
  EXPECT_GT(model.lappedReplays, 10) << "seed " << seed;
  EXPECT_GT(model.lappedRewinds, 10) << "seed " << seed;
}

TEST(RingModel, AgreesUnderLongRandomRuns) {
  for (unsigned seed : {1u, 2u, 3u, 20240611u, 0xdecafu}) RunAgainstModel(seed, 60000);
}

}   // namespace
}   // namespace input_test
