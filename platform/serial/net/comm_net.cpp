// Network ports: the line's thread between the socket pair and the
// server, opening a line on a connection, and the table operations every
// network transport shares (see comm_net.h).
//
// Sections: the open lines / the line's thread / opening and closing /
// shared table operations.
#include "platform/serial/net/comm_net.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/comm.h"
#include "platform/serial/net/comm_net_connect.h"

namespace {

using Clock = std::chrono::steady_clock;

// The most the line's thread moves in one step, and the most it keeps
// queued either way before it stops taking more: the server's and the
// program's side then push back through their own buffers.
constexpr std::size_t kChunk = 4096;
// The pair's buffer toward the line, so that, as with a local port, the
// program's transmit queue fills once the server stops taking bytes.
constexpr int kPairSendBuffer = 4096;

// ===========================================================================
// The open lines
// ===========================================================================
// Only the program's thread opens, closes and looks up lines.
std::array<NetLine*, kCommMaxOpen> g_lines{};
// Minor number of the next line's device, counted up and not handed back when a line closes, so a
// line opened after another has closed does not show the st_rdev of the old one. Under major 0 the
// first line gets minor 1.
unsigned g_nextDevice = 1;

// 38400 8N1, raw, the flow control characters in place: what a network
// port reports before anything is set.
termios defaultSettings() {
  termios t{};
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

// ===========================================================================
// The line's thread
// ===========================================================================
// Sends what the buffer holds as far as the socket takes it; false when the
// connection is gone.
bool sendSome(int fd, std::string& bytes) {
  while (!bytes.empty()) {
    const ssize_t w = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      // A partial send keeps the rest in order at the front. With 100 bytes queued and a socket
      // that takes 60, the next send fails with EAGAIN, 40 bytes stay and the result is still
      // true.
      bytes.erase(0, static_cast<std::size_t>(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // A full socket is no failure: the bytes wait for POLLOUT in a later round. Other errors, and
    // a send of 0, count as a lost connection.
    return w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// Bytes that can be read at this end of the pair, that is, what the other end wrote and nobody has
// read yet. A failed ioctl counts as 0.
std::size_t waitingInPair(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Each round picks what to poll for under the lock, sleeps without it so that the program's thread
// can change queues and flags, then moves bytes under the lock again. A change made during the
// sleep takes effect only after comm_net_wake, because the poll set is built once per round.
void runLine(NetLine* l) {
  std::array<unsigned char, kChunk> buf{};
  for (;;) {
    pollfd f[3] = {{l->wakeFd, POLLIN, 0}, {l->socketFd, 0, 0}, {l->lineFd, 0, 0}};
    {
      std::lock_guard<std::mutex> held(l->lock);
      if (l->stop) return;
      // The pair must be empty as well as toProgram, or the hang-up would overtake data the
      // program has yet to read. The check is repeated after each read because comm_net_read wakes
      // this thread once gone is set.
      if (l->gone && l->toProgram.empty() && l->lineFd >= 0 && waitingInPair(l->programFd) == 0) {
        // Everything the server sent has been read: now the port hangs up.
        close(l->lineFd);
        l->lineFd = -1;
      }
      if (!l->gone) {
        // Reading from the server stops at kChunk bytes queued. The limit is tested before the
        // read, so with 4095 bytes waiting one more recv of up to 4096 is still taken.
        if (l->toProgram.size() < kChunk) f[1].events |= POLLIN;
        if (!l->urgent.empty() || !l->toServer.empty()) f[1].events |= POLLOUT;
      } else {
        // poll skips a negative descriptor. A dead socket left in the set would report POLLHUP
        // even with no events asked for, and the loop would spin.
        f[1].fd = -1;
      }
      if (l->lineFd >= 0) {
        // While any of these forbids taking, the program's bytes stay in the pair, fill it, and so
        // hold the program's writes back.
        const bool takes = !l->gone && l->toServer.size() < kChunk && !l->holdOutput &&
                           !l->serverHolds;
        f[2].fd = l->lineFd;
        f[2].events = static_cast<short>((takes ? POLLIN : 0) |
                                         (!l->toProgram.empty() ? POLLOUT : 0));
      } else {
        f[2].fd = -1;
      }
    }
    // An interrupted poll leaves revents at 0 and goes on as a round without events.
    if (poll(f, 3, -1) < 0 && errno != EINTR) return;

    std::unique_lock<std::mutex> held(l->lock);
    // Reading the eventfd sets its count back to 0, so several wakes collapse into one round. Left
    // unread, it would make each later poll return at once.
    if ((f[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t r = read(l->wakeFd, &count, sizeof count);
    }
    // POLLHUP and POLLERR arrive without being asked for. The recv then tells data still to be
    // read from an orderly close (0) or an error.
    if (f[1].fd >= 0 && (f[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t r = recv(l->socketFd, buf.data(), buf.size(), MSG_DONTWAIT);
      if (r > 0) {
        l->protocol->fromServer(*l, buf.data(), static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        l->gone = true;
      }
    }
    // Tried without looking at POLLOUT, since fromServer may just have queued an answer. The queue
    // for urgent bytes goes first.
    if (!l->gone && (!l->urgent.empty() || !l->toServer.empty())) {
      if (!sendSome(l->socketFd, l->urgent) || !sendSome(l->socketFd, l->toServer)) l->gone = true;
    }
    if (f[2].fd >= 0 && l->lineFd >= 0 && (f[2].revents & POLLIN) != 0) {
      const ssize_t r = read(l->lineFd, buf.data(),
                             std::min(buf.size(), kChunk - l->toServer.size()));
      if (r > 0) l->protocol->fromProgram(*l, buf.data(), static_cast<std::size_t>(r));
      if (!l->gone && !sendSome(l->socketFd, l->toServer)) l->gone = true;
    }
    // Also tried at once, for bytes that came in this same round. What the pair does not take
    // stays queued, and the next round asks for POLLOUT.
    if (l->lineFd >= 0 && !l->toProgram.empty()) {
      const ssize_t w = send(l->lineFd, l->toProgram.data(), l->toProgram.size(),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) l->toProgram.erase(0, static_cast<std::size_t>(w));
    }
    // The hook sees all that the program has yet to read: 300 bytes in the pair and 200 in
    // toProgram make 500. What it puts in urgent is sent straight after, as otherwise it would
    // wait for the next round.
    if (l->protocol->afterRound != nullptr) {
      l->protocol->afterRound(*l, waitingInPair(l->programFd) + l->toProgram.size());
      if (!l->gone && !sendSome(l->socketFd, l->urgent)) l->gone = true;
    }
    if (l->settingsEnded && !l->settingsEndPosted) {
      // Set before posting and never cleared here, so the news goes out once per line.
      l->settingsEndPosted = true;
      comm_net_post_settings_ended(l->programFd);
    }
    // Written with the lock held because comm_net_end_status closes this descriptor under the same
    // lock. Otherwise the write could hit a number already reused for something else.
    if (l->statusFd >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t w = write(l->statusFd, &one, sizeof one);
    }
    // Released before notifying, so that a waiter in comm_net_wait does not wake only to block on
    // the lock.
    held.unlock();
    l->changed.notify_all();
  }
}

// Call only when the line's thread has not started or has been joined, since it uses these
// descriptors and the line itself. The thread sets lineFd to -1 after closing it, so it is not
// closed twice.
void freeLine(NetLine* l) {
  for (int fd : {l->socketFd, l->lineFd, l->wakeFd, l->programFd, l->statusFd}) {
    if (fd >= 0) close(fd);
  }
  if (l->freeState != nullptr) l->freeState(l->protocolState);
  delete l;
}

// The caller must not hold the lock: the thread needs it to see stop, and the join would never
// end. The thread leaves at the top of its next round, without waiting for queued bytes to be
// sent.
void stopLine(NetLine* l) {
  {
    std::lock_guard<std::mutex> held(l->lock);
    l->stop = true;
  }
  comm_net_wake(*l);
  if (l->thread.joinable()) l->thread.join();
}

bool isReady(NetLine& l) { return l.ready; }

}   // namespace

// ===========================================================================
// Opening and closing
// ===========================================================================
NetLine* comm_net_line(int fd) {
  // No lock is needed for the table, as only the program's thread touches it.
  for (NetLine* l : g_lines) {
    if (l != nullptr && l->programFd == fd) return l;
  }
  return nullptr;
}

void comm_net_wake(NetLine& line) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = write(line.wakeFd, &one, sizeof one);
}

bool comm_net_wait(NetLine& line, std::unique_lock<std::mutex>& held, Clock::time_point deadline,
                   bool (*done)(NetLine&)) {
  // A lost connection ends the wait early, as no more answers can come. The result asks done()
  // again, so a line that became ready and then went still counts as ready.
  line.changed.wait_until(held, deadline, [&] { return done(line) || line.gone; });
  return done(line);
}

namespace {

std::array<NetLine*, kCommMaxOpen>::iterator freeSlot() {
  return std::find(g_lines.begin(), g_lines.end(), nullptr);
}

}   // namespace

int comm_net_adopt(const NetProtocol* protocol, int socketFd, bool withStatus) {
  const auto slot = freeSlot();
  if (slot == g_lines.end()) {
    // The socket belongs to this function from the call on, so it is closed on this path too.
    close(socketFd);
    errno = EMFILE;
    return -1;
  }
  auto* l = new NetLine;
  l->protocol = protocol;
  l->socketFd = socketFd;
  l->settings = defaultSettings();
  l->device = makedev(0, g_nextDevice++);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0 ||
      (l->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) < 0 ||
      (withStatus && (l->statusFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) < 0)) {
    // Kept aside because the closes in freeLine may overwrite errno.
    const int err = errno;
    freeLine(l);
    errno = err;
    return -1;
  }
  l->programFd = pair[0];
  l->lineFd = pair[1];
  setsockopt(l->programFd, SOL_SOCKET, SO_SNDBUF, &kPairSendBuffer, sizeof kPairSendBuffer);
  {
    // start runs here on the caller's thread, before the line's thread exists. Bytes it queues are
    // sent in the first round, which asks for POLLOUT because toServer is not empty.
    std::lock_guard<std::mutex> held(l->lock);
    protocol->start(*l);
  }
  l->thread = std::thread(runLine, l);
  *slot = l;
  return l->programFd;
}

int comm_net_open(const NetProtocol* protocol, const char* address) {
  NetAddress a;
  if (!comm_net_parse_address(address, &a)) {
    errno = EINVAL;
    return -1;
  }
  // Looked at before connecting, so that a full table fails at once and not after a wait for the
  // server.
  if (freeSlot() == g_lines.end()) {
    errno = EMFILE;
    return -1;
  }
  // One deadline covers both the connect and the protocol: if connecting takes 1000 ms of the
  // 3000, 2000 are left for the line to become ready.
  const Clock::time_point deadline = Clock::now() + kNetOpenWait;
  const int socketFd = comm_net_connect(a, deadline);
  if (socketFd < 0) return -1;
  const int fd = comm_net_adopt(protocol, socketFd, false);
  if (fd < 0) return -1;
  NetLine* l = comm_net_line(fd);
  bool ready;
  int reason;
  {
    std::unique_lock<std::mutex> held(l->lock);
    ready = comm_net_wait(*l, held, deadline, isReady);
    // Read while the line still exists, as comm_net_close frees it. errno is set only after that
    // close, which could change it.
    reason = comm_net_not_ready_reason(*l);
  }
  if (!ready) {
    comm_net_close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

int comm_net_not_ready_reason(const NetLine& line) {
  // The refusal comes first because a server may refuse and then hang up, and the refusal says
  // more than the closed connection.
  if (line.refusal != 0) return line.refusal;
  if (line.gone) return kNetErrClosed;
  return line.heard ? kNetErrNoAgreement : kNetErrNoAnswer;
}

int comm_net_status_fd(int fd) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) return -1;
  std::lock_guard<std::mutex> held(l->lock);
  return l->statusFd;
}

void comm_net_end_status(int fd) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) return;
  std::lock_guard<std::mutex> held(l->lock);
  if (l->statusFd >= 0) close(l->statusFd);
  l->statusFd = -1;
}

int comm_net_close(int fd) {
  NetLine* l = comm_net_line(fd);
  // A descriptor that is no network line is closed as a plain one.
  if (l == nullptr) return close(fd);
  *std::find(g_lines.begin(), g_lines.end(), l) = nullptr;
  // The thread must have ended before the line is freed, since it works on the line until it
  // returns.
  stopLine(l);
  freeLine(l);
  return 0;
}

// ===========================================================================
// Shared table operations
// ===========================================================================
ssize_t comm_net_read(int fd, void* buf, std::size_t count) {
  const ssize_t r = read(fd, buf, count);
  if (NetLine* l = comm_net_line(fd)) {
    bool wake;
    {
      std::lock_guard<std::mutex> held(l->lock);
      // A line that has gone needs to learn when the pair is empty so that it can hang up;
      // wakeOnRead is the protocol's own request. Other reads cost no wake.
      wake = l->gone || l->wakeOnRead;
    }
    if (wake) comm_net_wake(*l);
  }
  return r;
}

ssize_t comm_net_write(int fd, const void* buf, std::size_t count) {
  // Never SIGPIPE: a line that has hung up reads as a vanished device.
  return send(fd, buf, count, MSG_NOSIGNAL | MSG_DONTWAIT);
}

int comm_net_fstat(int fd, struct stat* st) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) return fstat(fd, st);
  *st = {};
  // The real descriptor is a socket, so fstat on it would not show the character device that a
  // serial port is.
  st->st_mode = S_IFCHR | 0660;
  st->st_rdev = l->device;
  return 0;
}

int comm_net_tcgetattr(int fd, termios* t) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  std::lock_guard<std::mutex> held(l->lock);
  *t = l->settings;
  return 0;
}

int comm_net_tcflush(int fd, int queue) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  if (queue == TCIFLUSH || queue == TCIOFLUSH) {
    {
      // toProgram is emptied before the pair; the other way round, the line's thread could refill
      // the pair with old bytes. The pair does not block, so the read loop ends once it is empty.
      std::lock_guard<std::mutex> held(l->lock);
      l->toProgram.clear();
    }
    std::array<char, kChunk> sink{};
    while (read(fd, sink.data(), sink.size()) > 0) {
    }
    // With room again in toProgram, the thread must rebuild its poll set to resume reading from
    // the server.
    comm_net_wake(*l);
  }
  return 0;
}

int comm_net_tcflow(int fd, int action) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  {
    std::lock_guard<std::mutex> held(l->lock);
    // Holding stops the line from taking more of the program's bytes; what is already in toServer
    // still goes out.
    if (action == TCOOFF) l->holdOutput = true;
    if (action == TCOON) l->holdOutput = false;
  }
  comm_net_wake(*l);
  return 0;
}

int comm_net_flock(int /*fd*/, int /*operation*/) { return 0; }   // a connection is ours alone

int comm_net_ioctl(int fd, unsigned long request, void* arg) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  switch (request) {
    case TIOCEXCL:
    case TIOCNXCL: return 0;
    case FIONREAD: return ioctl(fd, FIONREAD, arg);
    case TIOCOUTQ: {
      // What the line has not taken from the pair yet, and what it has but
      // not sent. (The pair's own TIOCOUTQ counts memory, not bytes.)
      std::lock_guard<std::mutex> held(l->lock);
      // Counted at the line's end, where the program's writes arrive: 1000 bytes there and 200 in
      // toServer give 1200. The lock keeps the thread from closing lineFd meanwhile; once closed,
      // that part counts 0.
      int untaken = 0;
      if (l->lineFd >= 0 && ioctl(l->lineFd, FIONREAD, &untaken) != 0) untaken = 0;
      *static_cast<int*>(arg) = untaken + static_cast<int>(l->toServer.size());
      return 0;
    }
    default: errno = ENOTTY; return -1;
  }
}

int comm_net_poll(pollfd* fds, nfds_t count, int timeout) { return poll(fds, count, timeout); }

const NetProtocol* comm_net_protocol_for(const char* path) {
  for (const NetProtocol* protocol : {&kTcpProtocol, &kRfc2217Protocol}) {
    if (std::strncmp(path, protocol->prefix, std::strlen(protocol->prefix)) == 0) return protocol;
  }
  return nullptr;
}

const CommDeviceOps* comm_net_device_ops_for(const char* path) {
  for (const CommDeviceOps* ops : {&kTcpDeviceOps, &kRfc2217DeviceOps}) {
    // The table's name is compared without the colon, so the colon is checked on its own. path[n]
    // is read only after n characters matched, and so lies within the string.
    const std::size_t n = std::strlen(ops->name);
    if (std::strncmp(path, ops->name, n) == 0 && path[n] == ':') return ops;
  }
  return nullptr;
}
