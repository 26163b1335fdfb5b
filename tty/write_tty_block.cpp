// The line collector: gathers received characters into lines, turns each
// completed line into an element record for the display list, and has the
// window paint the new records at once, after every block.
#include <cstdint>

#include "cgiin/cgi_params.h"
#include "input/input_file.h"
#include "platform/paint.h"
#include "platform/windows.h"
#include "tty/tty.h"
#include "windraw/screen.h"

// The line being collected; kept from block to block, since the host's
// lines arrive spread over reads. At most TTY_LINE_SIZE characters and a NUL.
unsigned char buildBuf[TTY_LINE_SIZE + 1];
TTYBLOCKOBSERVER lpfnTTYBlockObserver = nullptr;

namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;

int lineLength() {
  int j = 0;
  while (j < TTY_LINE_SIZE && buildBuf[j] != kNul) ++j;
  return j;
}

BOOL collectBlock(HWND hWnd, const unsigned char* lpBlock, int nLength) {
  if (!GetTTYInfo(hWnd)) return FALSE;
  if (lpBlock == nullptr) nLength = 0;

  int j = lineLength();
  for (int i = 0; i < nLength; ++i) {
    const unsigned char ch = lpBlock[i];
    if (ch == kNul) continue;   // the driver's padding: neither data nor a line end
    if (ch == kLf || ch == kCr) {
      if (j == 0) continue;   // CR LF, or an empty line: nothing to decode
      if (unpack_string(buildBuf) == 0) inputFileAppend(buildBuf);
      buildBuf[0] = kNul;   // a malformed line is dropped like a decoded one
      j = 0;
      continue;
    }
    if (j < TTY_LINE_SIZE) buildBuf[j++] = ch;   // past the limit the rest of the line is lost
    buildBuf[j] = kNul;
  }

  InvalidateRect(hWnd, &lcdBoarderRect, FALSE);
  UpdateWindow(hWnd);
  return TRUE;
}

}   // namespace

void ResetLineCollector() { buildBuf[0] = kNul; }

BOOL WriteTTYBlock(HWND hWnd, const unsigned char* lpBlock, int nLength) {
  const TTYBLOCKOBSERVER observer = lpfnTTYBlockObserver;
  if (observer != nullptr) observer(lpBlock, nLength, FALSE);
  const BOOL fDone = collectBlock(hWnd, lpBlock, nLength);
  if (observer != nullptr) observer(lpBlock, nLength, TRUE);
  return fDone;
}
