// The display list: a 10000-byte ring of element records that every paint
// replays through cgi_decode. fposrewind marks the last clear record, so a
// rewind makes the next replay rebuild the picture since that clear.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t INPUT_RING_SIZE = 10000;
inline constexpr int INPUT_REPLAY_SIZE = 256;   // the longest record and its NUL

extern unsigned char bigBuf[INPUT_RING_SIZE];
extern std::uint32_t fposwrite;    // 0..9999: where the next byte goes
extern std::uint32_t fposread;     // 0..9999: the next byte to replay
extern std::uint32_t fposrewind;   // 0..9999: the last clear record

int inputFileAppend(const unsigned char* inputStr);
int readInputFile();
int rewindInputFile();
int resetInputFile();
int inputFileUpToDate();
