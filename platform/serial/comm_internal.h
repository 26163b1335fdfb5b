// What the serial port's own files share: the table of open ports, the
// life of a port as one state machine, and the helpers that keep each
// port's watching of its descriptor right. Tests may include it to see a
// port's state and whether its descriptor is being watched.
//
// THE LIFE OF A PORT
//
// A slot of the port table is in exactly one PortState. Three of them are
// "attached" (a descriptor is open on the device: Live, Resting, Deferred),
// three are "detached" (the device went, fd is -1: WaitingForDevice,
// Reconnecting, GoneForGood). The status strip's LinkState is a function
// of the followed port's state (link_state_of, link_status.h).
//
//                       OpenComm
//          Closed -------------------> Live <--------------------------+
//            ^                        |  ^  ^                          |
//            |           a read that  |  |  | the rest ends,           |
//            |           brought data |  |  | nothing waits            |
//            |                        v  |  |                          |
//            |                     Resting  | the loop is about to     |
//            |      the rest ends, |        | wait, or the program     |
//            |      data waiting   v        | reads                    |
//            |                     Deferred-+                          |
//            |                                                         |
//            |          the device goes (from Live, Resting, Deferred; |
//            |          the server never from Deferred, see below)     |
//            |           |                  |                  |       |
//            |           v                  v                  v       |
//            |    WaitingForDevice     Reconnecting       GoneForGood  |
//            |           | its path opens   | the server is back       |
//            |           +------------------+--------------------------+
//            |
//            +-------- CloseComm, from every state but Closed
//
// Which detached state a port goes to follows from its path, known at
// open: a network port (its path is not a file) calls its server, a
// pseudo-terminal's own node (waitsForReturn false) is gone for good, any
// other path is waited for. A network port is never Deferred when its server goes: its line
// hangs up only once the program has read everything the server sent
// (comm_net.cpp), and reading ends a Deferred wait.
//
// Every change of state goes through comm_set_state, which makes only the
// moves of kPortMoves below (this table, row for row):
//
//   from              to                event                           made by
//   ----------------  ----------------  ------------------------------  --------------------
//   Closed            Live              the device opened               OpenComm
//   Live              Resting           a read brought data             ReadComm (rest)
//   Resting           Live              the rest ends, nothing waits    endRest
//   Resting           Deferred          the rest ends, data waiting     endRest
//   Deferred          Live              the loop is about to wait       watchDeferredPorts
//   Deferred          Live              the program reads               ReadComm
//   Live              WaitingForDevice  the device went                 comm_vanish
//   Resting           WaitingForDevice  the device went                 comm_vanish
//   Deferred          WaitingForDevice  the device went                 comm_vanish
//   Live              Reconnecting      the server went                 comm_vanish
//   Resting           Reconnecting      the server went                 comm_vanish
//   Live              GoneForGood       its own pty node went           comm_vanish
//   Resting           GoneForGood       its own pty node went           comm_vanish
//   Deferred          GoneForGood       its own pty node went           comm_vanish
//   WaitingForDevice  Live              the path opens again            comm_try_reattach
//   Reconnecting      Live              the server took the settings    attach (comm_reconnect)
//   Live              Closed            the program closes the port     CloseComm
//   Resting           Closed            the program closes the port     CloseComm
//   Deferred          Closed            the program closes the port     CloseComm
//   WaitingForDevice  Closed            the program closes the port     CloseComm
//   Reconnecting      Closed            the program closes the port     CloseComm
//   GoneForGood       Closed            the program closes the port     CloseComm
//
// Any other move is a programming error: comm_set_state refuses it (the
// port stays where it was), says so once per move on standard error, and
// stops a debug build.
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

enum class PortState : unsigned char {
  Closed,    // the slot is free
  Live,      // the device is there; watched as notification asks
  Resting,   // live; data was read less than a display frame ago: not watched
  Deferred,   // live; the rest ended with data waiting: watched only if unread at the loop's next wait
  WaitingForDevice,   // the device went; its path is watched for it to come back
  Reconnecting,       // a network port's server went; the port calls it again
  GoneForGood,        // a pseudo-terminal's own node went: only closing is left
};
inline constexpr int kPortStates = 7;

// A descriptor is open on the device.
constexpr bool comm_attached(PortState s) {
  return s == PortState::Live || s == PortState::Resting || s == PortState::Deferred;
}
// The device went: fd is -1, the loss was reported.
constexpr bool comm_detached(PortState s) {
  return s == PortState::WaitingForDevice || s == PortState::Reconnecting ||
         s == PortState::GoneForGood;
}

// One row of the table above.
struct PortMove {
  PortState from;
  PortState to;
  const char* event;
  const char* madeBy;
};
inline constexpr PortMove kPortMoves[] = {
    {PortState::Closed, PortState::Live, "the device opened", "OpenComm"},
    {PortState::Live, PortState::Resting, "a read brought data", "ReadComm (rest)"},
    {PortState::Resting, PortState::Live, "the rest ends, nothing waits", "endRest"},
    {PortState::Resting, PortState::Deferred, "the rest ends, data waiting", "endRest"},
    {PortState::Deferred, PortState::Live, "the loop is about to wait", "watchDeferredPorts"},
    {PortState::Deferred, PortState::Live, "the program reads", "ReadComm"},
    {PortState::Live, PortState::WaitingForDevice, "the device went", "comm_vanish"},
    {PortState::Resting, PortState::WaitingForDevice, "the device went", "comm_vanish"},
    {PortState::Deferred, PortState::WaitingForDevice, "the device went", "comm_vanish"},
    {PortState::Live, PortState::Reconnecting, "the server went", "comm_vanish"},
    {PortState::Resting, PortState::Reconnecting, "the server went", "comm_vanish"},
    {PortState::Live, PortState::GoneForGood, "its own pty node went", "comm_vanish"},
    {PortState::Resting, PortState::GoneForGood, "its own pty node went", "comm_vanish"},
    {PortState::Deferred, PortState::GoneForGood, "its own pty node went", "comm_vanish"},
    {PortState::WaitingForDevice, PortState::Live, "the path opens again", "comm_try_reattach"},
    {PortState::Reconnecting, PortState::Live, "the server took the settings",
     "attach (comm_reconnect)"},
    {PortState::Live, PortState::Closed, "the program closes the port", "CloseComm"},
    {PortState::Resting, PortState::Closed, "the program closes the port", "CloseComm"},
    {PortState::Deferred, PortState::Closed, "the program closes the port", "CloseComm"},
    {PortState::WaitingForDevice, PortState::Closed, "the program closes the port", "CloseComm"},
    {PortState::Reconnecting, PortState::Closed, "the program closes the port", "CloseComm"},
    {PortState::GoneForGood, PortState::Closed, "the program closes the port", "CloseComm"},
};

struct CommPort {
  PortState state = PortState::Closed;   // changed by comm_set_state only
  int fd = -1;
  const CommDeviceOps* ops = &kTermiosDeviceOps;   // chosen at open; every call on fd goes here
  int number = 0;                                  // 1..kCommMaxPortNumber, the n of COMn
  std::string path;   // the device's path, watched for while the device is gone
  dev_t device = 0;   // st_rdev, to refuse a second open under another name
  termios saved{};    // the device's settings before we opened it
  bool haveSaved = false;
  termios raw{};             // the raw settings the open gave the device
  DCB dcb{};                 // the settings last applied
  unsigned dcbChanges = 0;   // counts blocks kept while the device is gone

  // Transmit queue: a ring of kCommTxQueueBytes.
  std::array<char, kCommTxQueueBytes> tx{};
  std::size_t txHead = 0;   // index of the oldest byte
  std::size_t txLen = 0;    // bytes queued, 0..kCommTxQueueBytes

  UINT errorWord = 0;                // CE_... bits until GetCommError takes them
  bool haveCounts = false;           // the driver counts line errors (a real UART; not a pty)
  serial_icounter_struct counts{};   // the driver's error counts when last looked at
  UINT eventMask = 0;                // enabled EV_... events
  UINT eventWord = 0;                // EV_... events that occurred
  HWND notifyWnd = 0;                // 0: no notifications
  int inThreshold = -1;              // -1: no receive notifications
  bool notifyPending = false;        // one WM_COMMNOTIFY posted, no read since
  bool dtrWanted = false;            // DTR raised by the program: raised again on reattach
  // False for a pseudo-terminal named by its own node (/dev/pts/N): once it
  // is gone its number goes to the next terminal opened, someone else's, so
  // the port never waits for it. Behind a symbolic link it is waited for.
  // Not a state: where the port goes when its device goes.
  bool waitsForReturn = true;
  std::string reattachProblem;   // why the device that is back did not open ("" none)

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
// Moves the port to `to` when kPortMoves has the move (true); otherwise
// leaves it where it is, says so once per move and stops a debug build.
// The status strip hears of every move (link_status_port_moved).
bool comm_set_state(CommPort* p, PortState to);
// Whether kPortMoves has the move.
bool comm_move_allowed(PortState from, PortState to);
// "Live", "WaitingForDevice", ...: the names of the table above.
const char* comm_state_name(PortState s);
// The state of the port with this id (Closed when none), and of the open
// port with this number, the n of COMn (Closed when none).
PortState comm_port_state(int id);
PortState comm_state_of_number(int number);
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
// read watch while Live, notifications are wanted and none is outstanding,
// the write watch while attached and the transmit queue holds bytes.
void comm_update_watch(int id);
// The device went away: moves an attached port to the detached state its
// path calls for, reports it once, lets go of the dead descriptor and
// starts watching the path or calling the server (see comm.h).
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
