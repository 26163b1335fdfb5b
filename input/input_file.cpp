// The display list's state and its writer side: append, rewind, reset and
// the up-to-date test. The replay is in input_replay.cpp.
#include "input/input_file.h"

unsigned char bigBuf[INPUT_RING_SIZE];
std::uint32_t fposwrite = 0;
std::uint32_t fposread = 0;
std::uint32_t fposrewind = 0;
std::uint32_t inputRingBytes = INPUT_RING_SIZE;
std::uint32_t inputPendingBytes = 0;
std::uint32_t inputMarkBytes = 0;
std::uint32_t inputAppendedRecords = 0;
std::uint32_t inputMarkGeneration = 0;

namespace {

constexpr unsigned char kClearOpcode0 = 0x30;   // "04": the clear element
constexpr unsigned char kClearOpcode1 = 0x34;
const unsigned char kClearRecord[] = {kClearOpcode0, kClearOpcode1, 0};

// Adds n bytes to a count that saturates past the ring's size (at
// INPUT_LAPPED), so it can never wrap back into a small, wrong answer.
std::uint32_t addSaturating(std::uint32_t count, std::uint32_t n) {
  if (count > inputRingBytes || n > inputRingBytes - count) return INPUT_LAPPED;
  return count + n;
}

}   // namespace

std::uint32_t inputRingInUse() {
  if (inputRingBytes < INPUT_RING_MIN || inputRingBytes > INPUT_RING_SIZE) {
    inputRingBytes = INPUT_RING_SIZE;
  }
  return inputRingBytes;
}

int inputFileAppend(const unsigned char* inputStr) {
  if (inputStr == nullptr) return -1;
  std::uint32_t length = 0;
  while (length <= static_cast<std::uint32_t>(INPUT_RECORD_MAX) && inputStr[length] != 0) ++length;
  if (length > static_cast<std::uint32_t>(INPUT_RECORD_MAX))
    return -1;   // would break the replay's bound

  // The positions are public; keep a stray value from indexing outside the ring.
  const std::uint32_t size = inputRingInUse();
  fposwrite %= size;
  if (length >= 2 && inputStr[0] == kClearOpcode0 && inputStr[1] == kClearOpcode1) {
    fposrewind = fposwrite;
    inputMarkBytes = 0;
    ++inputMarkGeneration;
  }
  for (std::uint32_t i = 0; i <= length; ++i) {   // the NUL included
    bigBuf[fposwrite] = inputStr[i];
    if (++fposwrite == size) fposwrite = 0;
  }
  inputPendingBytes = addSaturating(inputPendingBytes, length + 1);
  inputMarkBytes = addSaturating(inputMarkBytes, length + 1);
  ++inputAppendedRecords;
  return 0;
}

int rewindInputFile() {
  fposread = fposrewind % inputRingInUse();
  inputPendingBytes = inputMarkBytes;
  return 0;
}

int resetInputFile() {
  fposwrite = 0;
  fposread = 0;
  fposrewind = 0;
  inputPendingBytes = 0;
  inputMarkBytes = 0;
  inputFileAppend(kClearRecord);   // a new mark, whose state is taken afresh
  return 0;
}

int inputFileUpToDate() { return inputPendingBytes == 0 ? 1 : 0; }
