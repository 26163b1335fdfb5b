// Receive path throughput without painting. The serial line carries at most
// 3840 characters a second (38400 baud, 10 bits a character), and each
// record byte travels as three or four of them, so the line-rate counters
// say how many times faster than the line the path runs. A rewound paint
// replays up to the whole ring; its counter says how many such replays fit
// in one 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cgiin/cgi_params.h"
#include "input/input_file.h"

namespace {

constexpr double kLineRate = 3840.0;   // characters a second
constexpr double kFrameSeconds = 0.0167;

// A host line for a record of `length` bytes, as the host writes it: "$hh "
// per byte and a CR.
std::string HostLine(std::size_t length, unsigned seed) {
  std::string line;
  line += "$20 ";
  for (std::size_t i = 1; i < length; ++i) {
    char esc[6];
    std::snprintf(esc, sizeof esc, "$%02x ", static_cast<unsigned>(0x40 + (seed + i) % 0x40));
    line += esc;
  }
  line += '\r';
  return line;
}

void ResetRing() {
  std::memset(bigBuf, 0, sizeof bigBuf);
  fposwrite = fposread = fposrewind = 0;
  inputPendingBytes = inputMarkBytes = 0;
}

// One line decoded, appended and replayed, as each block does with a paint
// after it; the argument is the record length.
void BM_DecodeAppendReplay(benchmark::State& state) {
  ResetRing();
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string line = HostLine(length, 7);
  unsigned char buf[2001];
  for (auto _ : state) {
    std::memcpy(buf, line.data(), line.size() - 1);   // without the CR
    buf[line.size() - 1] = 0;
    if (unpack_string(buf) == 0) inputFileAppend(buf);
    readInputFile();
  }
  const double chars = static_cast<double>(line.size()) * static_cast<double>(state.iterations());
  state.counters["x_line_rate"] = benchmark::Counter(chars / kLineRate,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAppendReplay)->Arg(8)->Arg(40)->Arg(255);

// Append and replay only, records already decoded.
void BM_AppendReplay(benchmark::State& state) {
  ResetRing();
  const auto length = static_cast<std::size_t>(state.range(0));
  std::vector<unsigned char> record(length + 1, 0x41);
  record[length] = 0;
  for (auto _ : state) {
    inputFileAppend(record.data());
    readInputFile();
  }
  // Each record byte costs the line at least three characters ("$hh").
  const double chars = 3.0 * static_cast<double>(length + 1) *
                       static_cast<double>(state.iterations());
  state.counters["x_line_rate"] = benchmark::Counter(chars / kLineRate,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendReplay)->Arg(8)->Arg(40)->Arg(255);

// A rewind replays the picture since the last clear: at most the whole ring.
void BM_RewindReplayFullRing(benchmark::State& state) {
  ResetRing();
  const auto length = static_cast<std::size_t>(state.range(0));
  std::vector<unsigned char> record(length + 1, 0x41);
  record[length] = 0;
  resetInputFile();
  while (inputMarkBytes + length + 1 <= INPUT_RING_SIZE) inputFileAppend(record.data());
  readInputFile();
  for (auto _ : state) {
    rewindInputFile();
    readInputFile();
  }
  state.counters["replays_per_frame"] = benchmark::Counter(
      kFrameSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RewindReplayFullRing)->Arg(8)->Arg(255);

}   // namespace
