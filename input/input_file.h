// The display list: a ring of element records that every paint replays
// through cgi_decode. fposrewind marks the last clear record, so a rewind
// makes the next replay rebuild the picture since that clear.
//
// Records are stored back to back, each with its NUL, and may wrap from the
// last byte of the ring to the first. The ring holds INPUT_RING_SIZE bytes
// (1 MiB): every record since the last clear up to that bound, so a resize
// or a focus change, which rewinds, redraws the whole picture however long
// the host has drawn without a clear (at the line rate, 1 MiB is more than
// four minutes of records). The writer never waits for the reader: past the
// bound it overwrites the oldest bytes, and a replay that has lost records
// starts from a cleared LCD (see readInputFile). Storage the host has not
// reached yet is never touched, so a short session costs little memory.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t INPUT_RING_SIZE = 1u << 20;       // bytes of records, NULs counted
inline constexpr int INPUT_REPLAY_SIZE = 256;                    // the longest record and its NUL
inline constexpr int INPUT_RECORD_MAX = INPUT_REPLAY_SIZE - 1;   // bytes before the NUL
inline constexpr int INPUT_NAME_SIZE = 255;   // element name buffer handed to cgi_decode

extern unsigned char bigBuf[INPUT_RING_SIZE];
extern std::uint32_t fposwrite;    // 0..ring size - 1: where the next byte goes
extern std::uint32_t fposread;     // 0..ring size - 1: the next byte to replay
extern std::uint32_t fposrewind;   // 0..ring size - 1: the last clear record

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
// A replay that comes to the record at the rewind mark for the first time
// (the live path, carrying out the host's last clear) keeps a copy of the
// interpreter's state just before it (cgi_state.h); every later replay that
// comes to it again (after a rewind) first puts that copy back, so the
// whole picture is rebuilt from the state the live path started from and
// not from wherever the host's later elements left the modes, bundles and
// points: a resize never turns reverse video on for what was drawn before
// the screen-mode element. Before any clear the mark is position 0 and the
// copy is the start-up state. (This mends the old rule that nothing is
// reset when a replay starts.)
//
// Once the writer has lapped the reader: while no more than a ring's worth
// is pending, nothing unread has been lost yet, and the replay shows all of
// it (a full ring, where the read and write positions meet, included).
// Beyond that, records were lost, and drawing the survivors over what the
// screen shows would corrupt the picture (an invert, say, would flip back
// what it meant to flip). So the replay first decodes a clear "04" of its
// own, from the start-up state, then the whole records from the first
// record end after fposwrite on
// up to fposwrite: the LCD shows the newest ring's worth of records on a
// cleared picture, what the host drew before them is gone, a cut record is
// never decoded, and at most one whole record at the lap point is skipped
// with the lost ones. A record longer than the replay buffer (only possible
// if bigBuf was written by someone else) is dropped up to its NUL, never
// decoded.
int readInputFile();

// Next replay starts at the last clear record (position 0 before any clear
// has arrived). Once more than a ring's worth has been appended since that
// clear, the mark is overwritten: the next replay then shows what survives
// on a cleared LCD, as readInputFile says for a lapped reader. Returns 0.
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
//
// inputRingBytes is the part of bigBuf in use, INPUT_RING_SIZE unless a test
// shrinks it (to INPUT_RING_MIN or more, with the ring empty) so that
// laps come quickly; every position and count is taken modulo it.
inline constexpr std::uint32_t INPUT_LAPPED = INPUT_RING_SIZE + 1;
inline constexpr std::uint32_t INPUT_RING_MIN = 2 * INPUT_REPLAY_SIZE;
extern std::uint32_t inputRingBytes;      // INPUT_RING_MIN..INPUT_RING_SIZE
extern std::uint32_t inputPendingBytes;   // 0..INPUT_LAPPED: appended from fposread on, unreplayed
extern std::uint32_t inputMarkBytes;      // 0..INPUT_LAPPED: appended from fposrewind on
// inputRingBytes, put back to INPUT_RING_SIZE when out of range.
std::uint32_t inputRingInUse();

// Records stored by inputFileAppend and records handed to cgi_decode by
// readInputFile, since the program started. They wrap after 2^32 records;
// the benchmarks read them, set them to 0 first, and nothing else does.
extern std::uint32_t inputAppendedRecords;
extern std::uint32_t inputReplayedRecords;
// Counts the marks set: a clear appended, or the list reset. The state kept
// at the mark belongs to the mark of this count; it wraps after 2^32 clears.
extern std::uint32_t inputMarkGeneration;
