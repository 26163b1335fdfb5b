// Serial ports across the network: what the raw TCP and the RFC 2217
// transports share.
//
// Principles of operation. A network port looks to the port code like a
// local serial device. Its descriptor is one end of a socket pair; at the
// other end a thread of the port's own, its line, stands where a tty
// driver would: it moves bytes between the pair and the TCP connection,
// applies the protocol (Telnet escaping, our software flow control) on
// the way, and closes its end when the server goes, so the port code sees
// a hang-up as it would from a vanished device. The port code's notifier,
// queue counts and hang-up checks then work on the pair unchanged.
//
// A protocol supplies three things, run on the line's thread with the
// line's lock held: what to send once connected, what becomes of bytes
// from the server, and what becomes of the program's bytes. Settings and
// modem lines are the transport's own table operations (comm_tcp.cpp,
// comm_rfc2217.cpp), which may queue bytes for the server and wait, with a
// deadline, for the line to see an answer.
//
// A line is made on a connection that is there already (comm_net_adopt):
// the first open connects and waits for the protocol within kNetOpenWait,
// holding the program as a local open does; a port that calls its server
// again after it went (comm_reconnect.cpp) connects without waiting, asks
// the line for a status descriptor that becomes readable after each round
// of the line's thread, and drives the protocol's start and settings from
// the event loop through the protocol's non-waiting half of tcsetattr.
//
// Address forms: "tcp:HOST:PORT" and "rfc2217:HOST:PORT"; HOST may be a
// name, an IPv4 address or a bracketed IPv6 address ("[::1]").
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/serial/comm_device.h"

// An open to a network port waits this long for the server, at most.
inline constexpr std::chrono::milliseconds kNetOpenWait{3000};
// A line setting the server does not confirm within this time has failed.
// (An open that sets the line up, as the port code's does, may take this
// on top of kNetOpenWait.)
inline constexpr std::chrono::milliseconds kNetConfirmWait{2000};

struct NetLine;

struct NetProtocol {
  const char* prefix;   // "tcp:" or "rfc2217:"
  // Once connected: bytes to send first (line.toServer); sets line.ready
  // when the line can be handed out (at once, or after the server agreed).
  void (*start)(NetLine& line);
  // Bytes from the server: data for the program goes to line.toProgram,
  // answers to line.urgent or line.toServer.
  void (*fromServer)(NetLine& line, const unsigned char* bytes, std::size_t n);
  // Bytes the program wrote, on their way to line.toServer.
  void (*fromProgram)(NetLine& line, const unsigned char* bytes, std::size_t n);
  // After every round of the line's thread, with the bytes waiting for the
  // program (in the pair and not yet in it); may be null.
  void (*afterRound)(NetLine& line, std::size_t waiting);
  // tcsetattr in two halves, run on the program's thread with the line's
  // lock held. beginSettings queues what gives the line these settings
  // (false with errno set when they cannot be given at all); the caller
  // then wakes the line. settingsOutcome says how they stand: kNetPending
  // while an answer is missing (unless `final`), 0 once they hold
  // (line.settings are then these), or the errno of the failure (EINVAL:
  // refused; ETIMEDOUT: unanswered when `final`).
  bool (*beginSettings)(NetLine& line, const termios& t);
  int (*settingsOutcome)(NetLine& line, bool final);
  // The server answers each setting (RFC 2217); without, settings hold at once.
  bool confirmsSettings;
};

// settingsOutcome's "not yet".
inline constexpr int kNetPending = -1;

// Why a line never became ready, as errno values of their own, so that the
// diagnostics can tell them from the connect's (comm_explain.cpp).
inline constexpr int kNetErrClosed = ECONNRESET;         // the server closed the connection at once
inline constexpr int kNetErrRefused = EPROTONOSUPPORT;   // it refused the protocol's option
inline constexpr int kNetErrNoAnswer = EPROTO;           // nothing in the protocol within the wait
inline constexpr int kNetErrNoAgreement =
    ENOPROTOOPT;   // the protocol, but not the option, in time

// One network port. Fields below the lock are the lock's; the rest belong
// to the line's thread alone, or are fixed once the line runs.
struct NetLine {
  const NetProtocol* protocol = nullptr;
  int programFd = -1;   // the port's descriptor (the pair's end the port code uses)
  int lineFd = -1;      // the pair's other end; the line's thread's
  int socketFd = -1;    // the TCP connection
  int wakeFd = -1;      // an eventfd that wakes the line's thread
  int statusFd = -1;    // an eventfd written after each round, -1 for none (the lock's)
  dev_t device = 0;     // what fstat reports as st_rdev: unique per open line
  std::thread thread;

  std::mutex lock;
  std::condition_variable changed;   // ready, answers, gone: waited on by the table ops
  bool ready = false;
  bool gone = false;          // the server went away, or the connection failed
  bool stop = false;          // the port is closing
  termios settings{};         // what tcgetattr reports
  std::string toServer;       // bytes queued for the server
  std::string urgent;         // sent before toServer (flow control characters)
  std::string toProgram;      // data not yet in the pair
  bool holdOutput = false;    // SETXOFF: the program's output waits
  bool serverHolds = false;   // the server or the host said stop
  bool wakeOnRead = false;    // the line wants to know when the program has read
  int refusal = 0;            // kNetErrRefused once the server refused the protocol
  bool heard = false;         // the server said something in the protocol's own terms
  // The server no longer takes the line settings (RFC 2217: it ended the
  // COM-PORT-OPTION once the line was ready): the line carries on without.
  bool settingsEnded = false;
  bool settingsEndTold = false;    // the program's thread's: the port said so
  void* protocolState = nullptr;   // the protocol's own (owned by the transport)
  void (*freeState)(void*) = nullptr;
  bool settingsEndPosted = false;   // the line's thread's: the program's thread was told
};

// Why a line that is not ready failed (lock held): kNetErrRefused,
// kNetErrClosed once gone, else kNetErrNoAgreement or kNetErrNoAnswer.
int comm_net_not_ready_reason(const NetLine& line);
// The line's settings ended (comm_net_news.cpp). The line's thread posts
// it to the program's thread (lock held; it never waits for that thread);
// there the port that has the line says so, once for the line, and a port
// calling its server again says it once it takes the line.
void comm_net_post_settings_ended(int programFd);
void comm_net_say_settings_ended(int programFd);

// Makes a line on a connected socket (taken over, closed on failure):
// the protocol's start, then the line's thread. The port's descriptor, or
// -1 with errno set. With `withStatus` the line has a status descriptor
// (comm_net_status_fd).
int comm_net_adopt(const NetProtocol* protocol, int socketFd, bool withStatus);
// Connects to the address after `prefix` within kNetOpenWait, starts the
// line's thread and waits (within the same time) for the protocol to be
// ready. The port's descriptor, or -1 with errno set: EINVAL (the address
// does not parse), a lookup's errno (comm_net_connect.h), ECONNREFUSED,
// ETIMEDOUT (no connect in time), comm_net_not_ready_reason's, or another
// connect error.
int comm_net_open(const NetProtocol* protocol, const char* address);
// The line whose port descriptor is fd, or null.
NetLine* comm_net_line(int fd);
// The line's status descriptor (readable after a round of its thread:
// read it empty, then look at the line), or -1; comm_net_end_status closes
// it, and the line stops writing it.
int comm_net_status_fd(int fd);
void comm_net_end_status(int fd);
// Wakes the line's thread after its queues or flags changed (lock not held).
void comm_net_wake(NetLine& line);
// Waits with the line locked until done() holds or the deadline passes;
// false on time out or when the line went away first.
bool comm_net_wait(NetLine& line, std::unique_lock<std::mutex>& held,
                   std::chrono::steady_clock::time_point deadline, bool (*done)(NetLine&));

// The table operations every network transport shares; a transport's
// table takes these and adds its own tcsetattr and ioctl.
int comm_net_close(int fd);
ssize_t comm_net_read(int fd, void* buf, std::size_t count);
ssize_t comm_net_write(int fd, const void* buf, std::size_t count);
int comm_net_fstat(int fd, struct stat* st);
int comm_net_tcgetattr(int fd, termios* t);
int comm_net_tcflush(int fd, int queue);
int comm_net_tcflow(int fd, int action);
int comm_net_flock(int fd, int operation);
// FIONREAD and TIOCOUTQ as the pair counts them, TIOCEXCL and TIOCNXCL as
// no-ops; everything else fails with ENOTTY, as on a device without it.
int comm_net_ioctl(int fd, unsigned long request, void* arg);
int comm_net_poll(pollfd* fds, nfds_t count, int timeout);

// The transports' tables and protocols, and the ones that serve a path
// ("tcp:..." or "rfc2217:..."), or null for any other path.
extern const CommDeviceOps kTcpDeviceOps;
extern const CommDeviceOps kRfc2217DeviceOps;
extern const NetProtocol kTcpProtocol;
extern const NetProtocol kRfc2217Protocol;
const CommDeviceOps* comm_net_device_ops_for(const char* path);
const NetProtocol* comm_net_protocol_for(const char* path);
