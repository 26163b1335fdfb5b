// Reaching a serial device server: parsing its address, looking the name
// up, and the TCP connection, for a network port (comm_net.h).
//
// Two ways to use it. The first open of a port waits, within a deadline,
// for the lookup and the connect (comm_net_connect). A port that calls its
// server again after it went away must not hold the program meanwhile: it
// starts a lookup on a thread of its own, which says it is done through an
// eventfd the event loop watches, and then connects a non-blocking socket
// whose writability says the connect is over (comm_reconnect.cpp).
#pragma once

#include <netdb.h>

#include <cerrno>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

struct NetAddress {
  std::string host;   // a name, an IPv4 address, or an IPv6 address without its brackets
  std::string port;   // decimal, 1..65535
};

// "HOST:PORT" or "[V6]:PORT"; false (out unchanged in part) for anything else.
bool comm_net_parse_address(const char* text, NetAddress* out);

// A name lookup on a thread of its own. It may outlive whoever asked: the
// asker abandons it (comm_net_lookup_abandon), and the thread then frees
// its result when it ends. readyFd (an eventfd) becomes readable once the
// lookup is over; it closes with the last owner.
struct NetLookup {
  NetLookup();
  ~NetLookup();
  NetLookup(const NetLookup&) = delete;
  NetLookup& operator=(const NetLookup&) = delete;

  int readyFd = -1;
  std::mutex lock;
  bool finished = false;   // the lock's, as are the fields below
  bool abandoned = false;
  int rc = 0;                   // getaddrinfo's result
  addrinfo* result = nullptr;   // the asker's once finished (freeaddrinfo), unless abandoned
};

// The lookup itself: getaddrinfo, unless a test puts a stand-in here (set
// it before a port opens; the lookup threads read it).
using NetLookupFunction = int (*)(const char* host, const char* service, const addrinfo* hints,
                                  addrinfo** result);
extern NetLookupFunction comm_net_lookup_function;

// The errno of a lookup that failed, kept apart from the connect's own
// errors so that the reason can be told: the name is not known, or the
// lookup could not be made for now (EAI_AGAIN: the resolver is unreachable).
inline constexpr int kNetErrNoSuchHost = EADDRNOTAVAIL;
inline constexpr int kNetErrLookupForNow = ENONET;

// Starts looking the address up; null when no eventfd could be made.
std::shared_ptr<NetLookup> comm_net_lookup(const NetAddress& address);
// The addresses once the lookup is over (the caller frees them with
// freeaddrinfo), or null with errno set: EAGAIN while it is still going,
// kNetErrLookupForNow for a temporary failure, kNetErrNoSuchHost for any
// other.
addrinfo* comm_net_lookup_take(NetLookup& lookup);
// The asker stops waiting: whatever the lookup finds is freed.
void comm_net_lookup_abandon(NetLookup& lookup);

// Starts connecting a non-blocking socket to one address: the socket, or
// -1 with errno set. The connect is over once the socket is writable.
int comm_net_connect_begin(const addrinfo* address);
// Once the socket is writable: 0 when it is connected (and set up for a
// line of a few bytes), or the connect's error.
int comm_net_connect_end(int fd);

// Looks the address up and connects to the first of its addresses that
// answers, all before the deadline: a connected non-blocking socket, or -1
// with errno set (ETIMEDOUT past the deadline, EHOSTUNREACH for a name
// that does not resolve, ECONNREFUSED, or another connect error).
int comm_net_connect(const NetAddress& address, std::chrono::steady_clock::time_point deadline);
