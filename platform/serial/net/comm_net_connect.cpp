// Addresses, name lookups and TCP connects for network ports
// (comm_net_connect.h).
//
// Sections: addresses / lookups / connecting.
#include "platform/serial/net/comm_net_connect.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxPort = 65535;
// Five digits make at most 99999, so the sum in comm_net_parse_address cannot overflow an int. The
// range check then turns down 65536 and above.
constexpr std::size_t kMaxPortDigits = 5;

// A deadline already past gives 0, with which poll only looks and returns. A negative value would
// make it wait without end.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}   // namespace

// ===========================================================================
// Addresses
// ===========================================================================
bool comm_net_parse_address(const char* text, NetAddress* out) {
  const std::string s = text;
  std::size_t colon;
  // For "[::1]:4000" the bracket closes at 4, the host is "::1", the colon is at 5 and the port is
  // "4000".
  if (!s.empty() && s[0] == '[') {
    const std::size_t close = s.find(']');
    if (close == std::string::npos || close + 1 >= s.size() || s[close + 1] != ':') return false;
    out->host = s.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    out->host = s.substr(0, colon);
    if (out->host.find(':') != std::string::npos) return false;   // IPv6 needs brackets
  }
  // Host and port may be filled in even when the result is false, so use them only after true.
  out->port = s.substr(colon + 1);
  if (out->host.empty() || out->port.empty() || out->port.size() > kMaxPortDigits) return false;
  int port = 0;
  for (char c : out->port) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= kMaxPort;
}

// ===========================================================================
// Lookups
// ===========================================================================
NetLookupFunction comm_net_lookup_function = getaddrinfo;

NetLookup::NetLookup() : readyFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

// Runs when the last holder lets go, be it the caller or the lookup's thread. A list that was
// taken or abandoned is null by then and is not freed twice.
NetLookup::~NetLookup() {
  if (result != nullptr) freeaddrinfo(result);
  if (readyFd >= 0) close(readyFd);
}

std::shared_ptr<NetLookup> comm_net_lookup(const NetAddress& address) {
  auto lookup = std::make_shared<NetLookup>();
  if (lookup->readyFd < 0) return nullptr;
  // getaddrinfo blocks and takes no deadline, so it runs on a detached thread. The thread holds
  // its own copy of the address and a share of the lookup, and both outlive a caller that gave up.
  std::thread([lookup, address] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* result = nullptr;
    const int rc = comm_net_lookup_function(address.host.c_str(), address.port.c_str(), &hints,
                                            &result);
    std::lock_guard<std::mutex> held(lookup->lock);
    // Nobody will take the list any more, so it is freed here.
    if (lookup->abandoned) {
      if (rc == 0) freeaddrinfo(result);
    } else {
      lookup->rc = rc;
      lookup->result = rc == 0 ? result : nullptr;
    }
    // Set before readyFd is written, so whoever wakes on the descriptor finds the lookup finished.
    lookup->finished = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = write(lookup->readyFd, &one, sizeof one);
  }).detach();
  return lookup;
}

addrinfo* comm_net_lookup_take(NetLookup& lookup) {
  std::lock_guard<std::mutex> held(lookup.lock);
  if (!lookup.finished) {
    errno = EAGAIN;
    return nullptr;
  }
  if (lookup.rc != 0 || lookup.result == nullptr) {
    errno = lookup.rc == EAI_AGAIN ? kNetErrLookupForNow : kNetErrNoSuchHost;
    return nullptr;
  }
  // The list passes to the caller, who frees it with freeaddrinfo. A second take finds null and
  // fails with kNetErrNoSuchHost.
  addrinfo* list = lookup.result;
  lookup.result = nullptr;
  return list;
}

void comm_net_lookup_abandon(NetLookup& lookup) {
  std::lock_guard<std::mutex> held(lookup.lock);
  // Works in either order: a list already there is freed now, and one that comes later is freed by
  // the thread when it sees this flag.
  lookup.abandoned = true;
  if (lookup.result != nullptr) freeaddrinfo(lookup.result);
  lookup.result = nullptr;
}

namespace {

// The addresses of the host, or null with errno set (ETIMEDOUT when the
// lookup did not end by the deadline, or comm_net_lookup_take's).
addrinfo* resolve(const NetAddress& a, Clock::time_point deadline) {
  const std::shared_ptr<NetLookup> lookup = comm_net_lookup(a);
  if (lookup == nullptr) return nullptr;
  pollfd p{lookup->readyFd, POLLIN, 0};
  int rc;
  do {
    // The time left is worked out again on each try, so signals cannot stretch the wait past the
    // deadline.
    rc = poll(&p, 1, millisecondsLeft(deadline));
  } while (rc < 0 && errno == EINTR);
  if (rc <= 0) {
    comm_net_lookup_abandon(*lookup);
    errno = ETIMEDOUT;
    return nullptr;
  }
  return comm_net_lookup_take(*lookup);
}

}   // namespace

// ===========================================================================
// Connecting
// ===========================================================================
int comm_net_connect_begin(const addrinfo* ai) {
  const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        ai->ai_protocol);
  if (fd < 0) return -1;
  // EINPROGRESS is the usual answer of a non-blocking connect; the outcome comes later through
  // comm_net_connect_end.
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;   // connected already, or writable once the connect is over
}

int comm_net_connect_end(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  // A writable socket only says that the connect is over; SO_ERROR says how it ended. The error is
  // returned, not left in errno.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  if (err != 0) return err;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);   // a line of a few bytes goes at once
  return 0;
}

namespace {

// A connected non-blocking socket, or -1 with errno set.
int connectOne(const addrinfo* ai, Clock::time_point deadline) {
  const int fd = comm_net_connect_begin(ai);
  if (fd < 0) return -1;
  pollfd p{fd, POLLOUT, 0};
  int rc;
  do {
    rc = poll(&p, 1, millisecondsLeft(deadline));
  } while (rc < 0 && errno == EINTR);
  const int err = rc == 0 ? ETIMEDOUT : rc < 0 ? errno : comm_net_connect_end(fd);
  if (err != 0) {
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}   // namespace

int comm_net_connect(const NetAddress& a, Clock::time_point deadline) {
  addrinfo* list = resolve(a, deadline);
  if (list == nullptr) return -1;
  int fd = -1;
  int err = ECONNREFUSED;
  // The addresses are tried in turn against the same deadline, until one connects. If all fail,
  // the last error is reported.
  for (const addrinfo* ai = list; ai != nullptr && fd < 0; ai = ai->ai_next) {
    fd = connectOne(ai, deadline);
    if (fd < 0) err = errno;
    // After a time out the remaining addresses are not tried, as the shared deadline has normally
    // run out.
    if (err == ETIMEDOUT) break;
  }
  freeaddrinfo(list);
  // Set after freeaddrinfo, which might change errno.
  if (fd < 0) errno = err;
  return fd;
}
