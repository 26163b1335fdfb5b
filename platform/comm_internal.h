// What the serial port's own files share: the table of open ports and the
// helpers that keep each port's watching of its descriptor right. Tests may
// include it to see whether a port's descriptor is being watched.
#pragma once

#include <linux/serial.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <cstddef>

#include "platform/comm.h"
#include "platform/types.h"

class QSocketNotifier;

struct CommPort {
  bool open = false;
  int fd = -1;
  int number = 0;                 // 1..kCommMaxPortNumber, the n of COMn
  dev_t device = 0;               // st_rdev, to refuse a second open under another name
  termios saved{};                // the device's settings before we opened it
  bool haveSaved = false;
  DCB dcb{};                      // the settings last applied

  // Transmit queue: a ring of kCommTxQueueBytes.
  std::array<char, kCommTxQueueBytes> tx{};
  std::size_t txHead = 0;         // index of the oldest byte
  std::size_t txLen = 0;          // bytes queued, 0..kCommTxQueueBytes

  UINT errorWord = 0;             // CE_... bits until GetCommError takes them
  bool haveCounts = false;        // the driver counts line errors (a real UART; not a pty)
  serial_icounter_struct counts{};   // the driver's error counts when last looked at
  UINT eventMask = 0;             // enabled EV_... events
  UINT eventWord = 0;             // EV_... events that occurred
  HWND notifyWnd = 0;             // 0: no notifications
  int inThreshold = -1;           // -1: no receive notifications
  bool notifyPending = false;     // one WM_COMMNOTIFY posted, no read since
  bool vanished = false;          // the device went away; reported already

  QSocketNotifier* readWatch = nullptr;    // owned; null without a Qt application
  QSocketNotifier* writeWatch = nullptr;   // owned
};

// The open port with this id, or null.
CommPort* comm_port(int id);
// Turns the descriptor watches on or off to match the port's state: the
// read watch while notifications are wanted and none is outstanding, the
// write watch while the transmit queue holds bytes; neither once vanished.
void comm_update_watch(int id);
// The device went away: records and reports it once (see comm.h).
void comm_vanish(int id);
// Called when the read watch fires: reports waiting data or a hang-up.
void comm_on_readable(int id);
// Called when the write watch fires, and by WriteComm: moves queued bytes
// into the device as far as it takes them.
void comm_flush(int id);
// The highest port number mapped in [ports] or with a default device node
// (0 when none): GETMAXCOM is this minus one.
int comm_highest_port();
// Line errors the driver counted since the last look become error-word
// bits (CE_OVERRUN, CE_RXOVER, CE_FRAME, CE_RXPARITY, CE_BREAK).
void comm_take_line_errors(CommPort* p);
// The n of "COMn" (1..kCommMaxPortNumber, "COM" in any case), 0 for any
// other name.
int comm_port_number(const char* name);
// Bits per second of a BaudRate value (a CBR_ code or a plain rate); 0 for
// one we cannot set.
UINT comm_baud_rate(UINT value);
// Closes every open port (ResetPlatform between tests).
void comm_close_all();

// For tests: whether the port's descriptor is watched for reading / writing.
bool comm_read_watched(int id);
bool comm_write_watched(int id);
