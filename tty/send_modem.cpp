// The port writer of the outbound events: one line, one WriteComm.
#include "platform/platform.h"
#include "tty/tty.h"

BOOL sendModem(const unsigned char* lpszLine) {
  const NPTTYINFO np = GetTTYInfo(myWindow);
  if (!np) {
    return FALSE;
  }
  if (np->fConnected && lpszLine) {
    // A short write (the transmit queue full under XOFF) goes unnoticed;
    // the host sends no acknowledgement to wait for.
    const char* line = reinterpret_cast<const char*>(lpszLine);
    WriteComm(np->idComDev, line, lstrlen(line));
  }
  return TRUE;
}
