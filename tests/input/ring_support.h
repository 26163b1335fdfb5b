// Helpers shared by the display-list tests: a clean ring for every test and
// records that say which one they are.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/input_file.h"
#include "tests/input/recording_decoder.h"

namespace input_test {

inline int Append(const std::string& record) {
  return inputFileAppend(reinterpret_cast<const unsigned char*>(record.c_str()));
}

// A record of `length` non-NUL bytes (at least 3) that carries its index,
// never starts with the clear opcode, and differs from its neighbours.
inline std::string Numbered(std::size_t index, std::size_t length) {
  std::string r(length, '\0');
  r[0] = 'R';
  r[1] = static_cast<char>(index % 255 + 1);
  r[2] = static_cast<char>(index / 255 % 255 + 1);
  for (std::size_t i = 3; i < length; ++i) r[i] = static_cast<char>((index + i) % 255 + 1);
  return r;
}

// The ring the tests use: the program's first size, small enough that laps
// come after a few dozen records.
inline constexpr std::uint32_t kTestRingBytes = 10000;

inline void ClearRing() {
  std::memset(bigBuf, 0, sizeof bigBuf);
  inputRingBytes = kTestRingBytes;
  fposwrite = fposread = fposrewind = 0;
  inputPendingBytes = inputMarkBytes = 0;
  ++inputMarkGeneration;   // a fresh list: no state kept for its mark yet
  TakeDecoded();
  TakeStateCalls();
}

class Ring : public ::testing::Test {
 protected:
  void SetUp() override { ClearRing(); }
  void TearDown() override {
    ClearRing();
    inputRingBytes = INPUT_RING_SIZE;
  }
  static std::vector<std::string> Replay() {
    readInputFile();
    return TakeDecoded();
  }
};

}   // namespace input_test
