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

namespace {

constexpr unsigned char NUL = 0x00;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;

int lineLength() {
  int j = 0;
  while (j < TTY_LINE_SIZE && buildBuf[j] != NUL) ++j;
  return j;
}

}  // namespace

void ResetLineCollector() { buildBuf[0] = NUL; }

BOOL WriteTTYBlock(HWND hWnd, const unsigned char* lpBlock, int nLength) {
  if (GetTTYInfo(hWnd) == nullptr) return FALSE;
  if (lpBlock == nullptr) nLength = 0;

  int j = lineLength();
  for (int i = 0; i < nLength; ++i) {
    const unsigned char ch = lpBlock[i];
    if (ch == NUL) continue;   // the driver's padding: neither data nor a line end
    if (ch == LF || ch == CR) {
      if (j == 0) continue;    // CR LF, or an empty line: nothing to decode
      if (unpack_string(buildBuf) == 0) inputFileAppend(buildBuf);
      buildBuf[0] = NUL;       // a malformed line is dropped like a decoded one
      j = 0;
      continue;
    }
    if (j < TTY_LINE_SIZE) buildBuf[j++] = ch;   // past the limit the rest of the line is lost
    buildBuf[j] = NUL;
  }

  InvalidateRect(hWnd, &lcdBoarderRect, FALSE);
  UpdateWindow(hWnd);
  return TRUE;
}
