// How many bytes the receive loop asks the port for next. A block's lines
// are all painted before the loop can look at the queue again, and lines
// differ greatly in cost: a clear fills the whole LCD, so at 1920 x 1080 a
// block of 250 clears painted for half a second while the operator's keys
// waited. The read shrinks in proportion while blocks paint slowly and
// grows back to a whole block while they paint quickly. Bytes not asked
// for stay in the driver's queue, so nothing is lost, only paced.
#include "tty/tty.h"

int NextReadSize(int asked, int got, DWORD tookMs) {
  asked = asked < TTY_READ_MIN ? TTY_READ_MIN : (asked > TTY_BLOCK_SIZE ? TTY_BLOCK_SIZE : asked);
  if (got <= 0) return asked;   // nothing read: nothing learned
  if (tookMs > TTY_BLOCK_PAINT_MS) {
    // As many bytes as paint in the time allowed, at this block's pace.
    const long fits = static_cast<long>(got) * static_cast<long>(TTY_BLOCK_PAINT_MS) /
                      static_cast<long>(tookMs);
    return fits < TTY_READ_MIN ? TTY_READ_MIN : static_cast<int>(fits);
  }
  if (got == asked && tookMs * 2 <= TTY_BLOCK_PAINT_MS) {
    // A full read that painted quickly: more may come at once.
    return asked * 2 > TTY_BLOCK_SIZE ? TTY_BLOCK_SIZE : asked * 2;
  }
  return asked;
}
