// The display list: a 10000-byte ring of element records that every paint
// replays through cgi_decode. fposrewind marks the last clear record, so a
// rewind makes the next replay rebuild the picture since that clear.
//
// Records are stored back to back, each with its NUL, and may wrap from the
// last byte of the ring to the first. The writer never waits for the reader:
// it overwrites the oldest bytes. While a paint follows every received block
// the reader is never overtaken; when it is (records pile up unpainted, or
// more than a ring's worth follows the last clear), a replay never decodes a
// record whose start has been overwritten. See readInputFile.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t INPUT_RING_SIZE = 10000;
inline constexpr int INPUT_REPLAY_SIZE = 256;   // the longest record and its NUL
inline constexpr int INPUT_RECORD_MAX = INPUT_REPLAY_SIZE - 1;   // bytes before the NUL
inline constexpr int INPUT_NAME_SIZE = 255;     // element name buffer handed to cgi_decode

extern unsigned char bigBuf[INPUT_RING_SIZE];
extern std::uint32_t fposwrite;    // 0..9999: where the next byte goes
extern std::uint32_t fposread;     // 0..9999: the next byte to replay
extern std::uint32_t fposrewind;   // 0..9999: the last clear record

// Appends the NUL-terminated record inputStr (at most 255 bytes before its
// NUL) and its NUL. A record starting with 0x30 0x34 (the clear "04") moves
// the rewind mark to itself first. Returns 0; a longer string is no record
// the decoder can produce: it is dropped whole and -1 returned, nothing
// stored.
int inputFileAppend(const unsigned char* inputStr);

// Replays the records not yet replayed through cgi_decode, one call per
// record, every byte value other than NUL passed on as data. Returns -1
// (the result carries nothing).
//
// Once the writer has lapped the reader: while no more than 10000 bytes are
// pending, nothing unread has been lost yet, and the replay shows all of it
// (a full ring of exactly 10000 pending bytes, where the read and write
// positions meet, included). Beyond that the oldest surviving byte is the
// one at fposwrite, but where its record starts is no longer known, so the
// replay resumes after the first record end from fposwrite on and shows the
// whole records from there to fposwrite: a cut record is never decoded, and
// at most one whole record at the lap point is skipped with the lost ones.
// A record longer than the replay buffer (only possible if bigBuf was
// written by someone else) is dropped up to its NUL, never decoded.
int readInputFile();

// Next replay starts at the last clear record (position 0 before any clear
// has arrived). Once more than 10000 bytes have been appended since that
// clear, the mark is overwritten: the next replay then shows what survives,
// as readInputFile says for a lapped reader. Returns 0.
int rewindInputFile();

// Empties the display list and appends a clear "04" at position 0. Returns 0.
int resetInputFile();

// TRUE (1) when nothing is left to replay, else FALSE (0).
int inputFileUpToDate();

// ---------------------------------------------------------------------------
// Private: overrun bookkeeping, visible for tests only.
//
// Byte counts saturate at INPUT_LAPPED, which means "more than a ring's
// worth": they never wrap, however long the program runs.
inline constexpr std::uint32_t INPUT_LAPPED = INPUT_RING_SIZE + 1;
extern std::uint32_t inputPendingBytes;   // 0..10001: appended from fposread on, unreplayed
extern std::uint32_t inputMarkBytes;      // 0..10001: appended from fposrewind on

// Records stored by inputFileAppend and records handed to cgi_decode by
// readInputFile, since the program started. They wrap after 2^32 records;
// the benchmarks read them, set them to 0 first, and nothing else does.
extern std::uint32_t inputAppendedRecords;
extern std::uint32_t inputReplayedRecords;
