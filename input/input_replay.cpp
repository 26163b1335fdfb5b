// The display list's reader: replays the unreplayed records through the
// element dispatcher, one record at a time, resynchronising on a record
// boundary, on a cleared LCD, when the writer has lapped the read position.
#include <algorithm>
#include <iterator>

#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_state.h"
#include "input/input_file.h"

std::uint32_t inputReplayedRecords = 0;

namespace {

unsigned char replayBuf[INPUT_REPLAY_SIZE];   // one record while it is collected
char nameBuf[INPUT_NAME_SIZE];                // cgi_decode writes the element's name here

// The clear the replay decodes first when records were lost.
const unsigned char kClearRecord[] = {0x30, 0x34, 0};

// The interpreter's state just before the record at the mark was first
// carried out, and the mark it belongs to (none yet).
CGI_State g_markState;
bool g_markStateTaken = false;
std::uint32_t g_markStateOf = 0;   // inputMarkGeneration when it was taken

// At the start of the record at `start`: the mark's record (while the mark
// still holds it) takes or gives back the state kept for it.
void atRecordStart(std::uint32_t start, std::uint32_t size) {
  if (start != fposrewind % size || inputMarkBytes > size) return;
  if (g_markStateTaken && g_markStateOf == inputMarkGeneration) {
    cgi_restore_state(&g_markState);
  } else {
    cgi_save_state(&g_markState);
    g_markStateTaken = true;
    g_markStateOf = inputMarkGeneration;
  }
}

std::uint32_t nextPos(std::uint32_t pos) { return pos + 1 == inputRingBytes ? 0 : pos + 1; }

// More than a ring's worth was appended past fposread: the oldest byte left
// is at fposwrite, in a record whose start is gone. Resume after the first
// record end from there, so only whole records are replayed.
void resumeAtRecordBoundary() {
  std::uint32_t pos = fposwrite;
  for (std::uint32_t n = 0; n < inputRingBytes; ++n) {
    const bool recordEnd = bigBuf[pos] == 0;
    pos = nextPos(pos);
    if (recordEnd) {
      fposread = pos;
      inputPendingBytes = (fposwrite + inputRingBytes - fposread) % inputRingBytes;
      return;
    }
  }
  fposread = fposwrite;   // no record end anywhere: nothing whole to show
  inputPendingBytes = 0;
}

}   // namespace

int readInputFile() {
  const std::uint32_t size = inputRingInUse();
  fposread %= size;
  fposwrite %= size;
  int length = 0;
  bool overlong = false;   // dropping a record that does not fit the replay buffer
  while (inputPendingBytes != 0) {
    if (inputPendingBytes > size) {
      // Records were lost: the survivors go on a cleared LCD, never over
      // a picture they do not belong to, and from the start-up state, as
      // what set the modes before them is gone too.
      cgi_restore_startup_state();
      std::copy(std::begin(kClearRecord), std::end(kClearRecord), replayBuf);
      cgi_decode(replayBuf, nameBuf);
      resumeAtRecordBoundary();
      length = 0;
      overlong = false;
      continue;
    }
    if (length == 0 && !overlong) atRecordStart(fposread, size);
    const unsigned char byte = bigBuf[fposread];
    fposread = nextPos(fposread);
    --inputPendingBytes;
    if (byte == 0) {
      if (!overlong) {
        replayBuf[length] = 0;
        ++inputReplayedRecords;
        cgi_decode(replayBuf, nameBuf);
      }
      length = 0;
      overlong = false;
    } else if (length < INPUT_RECORD_MAX) {
      replayBuf[length++] = byte;
    } else {
      overlong = true;
    }
  }
  return -1;
}
