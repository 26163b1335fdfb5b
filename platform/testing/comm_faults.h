// A device table that fails on demand, for tests: it sits in front of the
// termios table and passes every call through, except those it has been
// told to fail. Faults are set per operation (the next k calls of it fail
// with an errno), by position (the N-th call of any operation fails, as a
// torture loop wants), as short writes, or as line errors the driver's
// counters report. The program never uses it.
#pragma once

#include "platform/serial/comm_device.h"

enum class CommOp {
  Open,
  Close,
  Read,
  Write,
  Fstat,
  Tcgetattr,
  Tcsetattr,
  Tcflush,
  Tcflow,
  Flock,
  Ioctl,
  Poll,
  Count
};

namespace tlrx_test {

// Ports opened from now on go through the failing table; no fault is set
// yet. Every setting below is forgotten on install and on ResetPlatform.
void InstallCommFaults();
// Ports opened from now on use the normal table again.
void RemoveCommFaults();

// The next `count` calls of `op` fail with `err` (count < 0: every call).
// For Ioctl, `request` limits the fault to that request (0: any).
void FailCommOp(CommOp op, int err, int count = 1, unsigned long request = 0);
// The n-th call from now, counting every operation from 1, fails with `err`.
void FailNthCommCall(int n, int err);
// Writes take at most `max` bytes each (a short write); max < 0 lifts it.
void LimitCommWrites(int max);
// The driver's error counters (TIOCGICOUNT) read as these added to what the
// device reports; a device without counters (a pty) then has them.
void AddCommLineErrors(int overrun, int frame, int parity);

// Calls that went through the table since it was installed, and those of
// them that were made to fail.
int CommCalls();
int CommCallsFailed();

}   // namespace tlrx_test
