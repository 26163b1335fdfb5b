// What the serial port's own files share: the table of open ports and the
// helpers that keep each port's watching of its descriptor right. Tests may
// include it to see whether a port's descriptor is being watched.
#pragma once

#include <linux/serial.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/comm.h"
#include "platform/serial/comm_device.h"
#include "platform/serial/comm_explain.h"
#include "platform/types.h"

class QSocketNotifier;
class QTimer;
struct NetReconnect;

struct CommPort {
  bool open = false;
  int fd = -1;
  const CommDeviceOps* ops = &kTermiosDeviceOps;   // chosen at open; every call on fd goes here
  int number = 0;                 // 1..kCommMaxPortNumber, the n of COMn
  std::string path;               // the device's path, watched for while the device is gone
  dev_t device = 0;               // st_rdev, to refuse a second open under another name
  termios saved{};                // the device's settings before we opened it
  bool haveSaved = false;
  termios raw{};                  // the raw settings the open gave the device
  DCB dcb{};                      // the settings last applied
  unsigned dcbChanges = 0;        // counts blocks kept while the device is gone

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
  bool resting = false;           // data was read less than a display frame ago: not watched
  bool watchDeferred = false;     // data waited when the rest ended: watched only if unread at the next wait
  bool vanished = false;          // the device went away; reported already; fd is -1
  bool dtrWanted = false;         // DTR raised by the program: raised again on reattach
  // False for a pseudo-terminal named by its own node (/dev/pts/N): once it
  // is gone its number goes to the next terminal opened, someone else's, so
  // the port never waits for it. Behind a symbolic link it is waited for.
  bool waitsForReturn = true;
  std::string reattachProblem;    // why the device that is back did not open ("" none)

  QSocketNotifier* readWatch = nullptr;    // owned; null without a Qt application
  QSocketNotifier* writeWatch = nullptr;   // owned
  int pathWatchFd = -1;                    // inotify on the path's folder while gone
  QSocketNotifier* pathWatch = nullptr;    // owned; on pathWatchFd
  QTimer* pathPoll = nullptr;              // owned; the check of the path while gone
  NetReconnect* reconnect = nullptr;       // owned; a network port calling its server again
  int netNextWaitMs = 0;                   // its wait before the next try (0: not yet called)
  std::chrono::steady_clock::time_point netBackAt{};   // when its server was last back
};

// Why comm_open_device failed: the reason, its errno, OpenComm's code.
struct CommOpenFailure {
  CommOpenFault fault = CommOpenFault::Other;
  int err = 0;
  int code = IE_HARDWARE;
};

// The open port with this id, or null.
CommPort* comm_port(int id);
// Opens the device at path for port slot id as every open does: exclusive
// (flock and TIOCEXCL), raw, flushed; fills fd, device, saved, raw and the
// error counters' baseline of *p. False (nothing left open) with the reason.
bool comm_open_device(int id, const std::string& path, CommPort* p, CommOpenFailure* failure);
// Makes the watches of a descriptor the port has taken back (none without
// a Qt application). No notice counts as outstanding for it: one still
// queued is the loss's, so the program may get a second before it reads.
void comm_make_watches(int id);
// Programs a checked block into the device: 0, IE_BAUDRATE or IE_HARDWARE.
int comm_apply_settings(CommPort* p, const DCB& dcb);
// The device's settings `t` (as tcgetattr gave them) changed to a checked
// block's: raw, and the block's speed, size, parity, stop bits and flow
// control. 0, or IE_BAUDRATE / IE_HARDWARE (t then partly changed).
int comm_settings_for(const DCB& dcb, termios* t);
// Turns the descriptor watches on or off to match the port's state: the
// read watch while notifications are wanted and none is outstanding, the
// write watch while the transmit queue holds bytes; neither once vanished.
void comm_update_watch(int id);
// The device went away: records and reports it once, lets go of the dead
// descriptor and starts watching the path (see comm.h).
void comm_vanish(int id);
// Watching the path of a vanished device (comm_reattach.cpp): inotify on its
// folder and a check every kCommReattachPollMs; each event or check tries to
// open the path again, and the first success puts the port back as it was.
void comm_watch_path(int id);
void comm_stop_watching_path(CommPort* p);
// One try; true when the port is back.
bool comm_try_reattach(int id);
// A network port whose server went calls it again (comm_reconnect.cpp):
// after kNetRetryFirstMs, then after a wait that doubles up to
// kNetRetryMostMs, each try connecting, agreeing the protocol and giving
// the line the port's settings without holding the program. Stopping ends
// a try in flight and the wait; nothing of it runs afterwards.
void comm_net_reconnect_start(int id);
void comm_net_reconnect_stop(CommPort* p);
inline constexpr int kNetRetryFirstMs = 500;
inline constexpr int kNetRetryMostMs = 8000;
// The check of the path: twice a second. The program's own line timer
// ticks at this interval too, and Qt fires coarse timers of one interval
// together, so the wait adds a stat to wake-ups the live line has anyway
// (at four a second it took twice the live idle share in wake-ups alone).
inline constexpr int kCommReattachPollMs = 500;
// A device that is back but held by another program: while its node stays
// the same, a holder /proc does not show (another user's, which locked it)
// is looked for again in every process's descriptors this often, and the
// holders found are looked at this often besides the close events.
inline constexpr int kCommHiddenHolderRecheckMs = 5000;
// True when `path` names a pseudo-terminal's own node (not a link to one)
// and `device` (its st_rdev) is a pseudo-terminal.
bool comm_is_own_pty_node(const std::string& path, dev_t device);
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
// For tests: the tries a network port made to call its server again since
// it went (-1 for a port that is not calling), and the tries of every port
// since the program started (a closed port's included).
int comm_net_reconnect_tries(int id);
long comm_net_reconnect_tries_total();
