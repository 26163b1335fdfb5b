// A network port whose server went away calls it again by itself, as a
// local port waits for its device's path, without ever holding the
// program: the first open may wait for the server (under the wait cursor,
// dispatching nothing), but a try made while the program runs must not.
//
// Each try is a chain of steps, each started by the event loop and ended by
// a notifier: the name lookup runs on a thread of its own and says it is
// done through an eventfd; the connect is a non-blocking socket, over once
// it is writable; then a line is made on the connection (comm_net.h) whose
// status descriptor is readable after each round of the line's thread, and
// each time the protocol's state is looked at: agreed (RFC 2217: the
// server's DO COM-PORT-OPTION), then the port's settings asked for, then
// confirmed. A timer bounds each step (kNetOpenWait for the connect and the
// agreement, kNetConfirmWait for the settings, as at the first open). Once
// the settings hold, the port takes the line as a local port takes a device
// that is back: DTR when the program had raised it, the descriptor watched
// again, the strip says "connected".
//
// A try that fails closes what it made and the next waits kNetRetryFirstMs,
// then twice as long each time up to kNetRetryMostMs, so a server that
// never returns costs a connect every few seconds. A server that accepts
// and drops the line at once (ser2net whose device cannot be opened) would
// otherwise be called every kNetRetryFirstMs: a port back for less than
// kNetSteadyMs goes on with the wait it had reached. Each reason a try
// fails is said once on standard error, in the words of a first open (the
// server closed the connection at once, does not speak RFC 2217); a server
// that is back but refuses the port's settings or the COM-PORT-OPTION also
// gets a warning in the strip, and the port stays detached, trying again.
//
// Sections: the state of a port calling / the steps of a try / starting
// and stopping.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/diagnostics.h"
#include "platform/capture.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"
#include "platform/serial/net/comm_net.h"
#include "platform/serial/net/comm_net_connect.h"

// ===========================================================================
// The state of a port calling
// ===========================================================================
enum class RetryStage {
  Waiting,      // the wait before the next try
  LookingUp,    // the name lookup's thread runs
  Connecting,   // a non-blocking connect is under way
  Agreeing,     // the line runs; the protocol has not agreed yet
  Setting,      // the port's settings were asked for; not all confirmed yet
};

struct NetReconnect {
  int id = 0;
  unsigned serial = 0;   // tells this port's signals from a stopped one's
  const NetProtocol* protocol = nullptr;
  const CommDeviceOps* ops = nullptr;   // the port's table, kept from its open
  NetAddress address;
  RetryStage stage = RetryStage::Waiting;
  int tries = 0;             // tries begun since the server went
  int failed = 0;            // of them, those that failed
  std::string problem;       // the reason last said, "" none
  QTimer* timer = nullptr;   // owned: the wait, then each step's deadline
  std::shared_ptr<NetLookup> lookup;
  QSocketNotifier* lookupWatch = nullptr;
  addrinfo* addresses = nullptr;    // owned: the lookup's result
  const addrinfo* next = nullptr;   // the address to connect to next
  int lastError = ECONNREFUSED;     // of the addresses tried in this try
  int socketFd = -1;                // the connect under way
  QSocketNotifier* connectWatch = nullptr;
  int lineFd = -1;   // the new line's port descriptor
  QSocketNotifier* statusWatch = nullptr;
  unsigned dcbChanges = 0;   // the port's count when its settings were asked for
};

namespace {

using Clock = std::chrono::steady_clock;

// A port back for less than this goes on with the wait it had reached.
constexpr std::chrono::milliseconds kNetSteadyMs{2 * kNetRetryMostMs};

unsigned g_nextSerial = 1;
long g_triesTotal = 0;

std::string portName(int number) { return "COM" + std::to_string(number); }

// The port's calling, when it is still the one with this serial.
NetReconnect* current(int id, unsigned serial) {
  CommPort* p = comm_port(id);
  if (p == nullptr || p->reconnect == nullptr || p->reconnect->serial != serial) return nullptr;
  return p->reconnect;
}

void drain(int fd) {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t r = read(fd, &count, sizeof count);
}

// A notifier may be inside its own signal: it goes later, and never fires
// again, so its descriptor can close at once.
void drop(QSocketNotifier** w) {
  if (*w == nullptr) return;
  (*w)->setEnabled(false);
  (*w)->deleteLater();
  *w = nullptr;
}

// Closes everything the try in flight made; the port stays detached.
void endTry(NetReconnect* r) {
  drop(&r->lookupWatch);
  if (r->lookup != nullptr) comm_net_lookup_abandon(*r->lookup);
  r->lookup.reset();
  if (r->addresses != nullptr) freeaddrinfo(r->addresses);
  r->addresses = nullptr;
  r->next = nullptr;
  drop(&r->connectWatch);
  if (r->socketFd >= 0) close(r->socketFd);
  r->socketFd = -1;
  drop(&r->statusWatch);
  if (r->lineFd >= 0) comm_net_close(r->lineFd);   // ends the line's thread
  r->lineFd = -1;
}

void beginTry(NetReconnect* r);

// The wait before the next try: the one reached, which then doubles.
void scheduleTry(NetReconnect* r) {
  CommPort* p = comm_port(r->id);
  const int wait = p->netNextWaitMs;
  p->netNextWaitMs = std::min(wait * 2, kNetRetryMostMs);
  r->stage = RetryStage::Waiting;
  r->timer->start(wait);
  link_status_retrying(p->number, r->failed, wait);
}

// Says a reason once (again after a different one); `warn` shows it in the
// strip too (a server that is there, but will not have the port).
void say(NetReconnect* r, const std::string& reason, bool warn) {
  if (reason == r->problem) return;
  r->problem = reason;
  const CommPort* p = comm_port(r->id);
  platform_diagnose(portName(p->number) + " (" + p->path + "): " + reason +
                    " (trying again, with a growing wait up to " +
                    std::to_string(kNetRetryMostMs / 1000) + " s)");
  link_status_set_warning(warn ? reason : "");
}

constexpr char kBackBut[] = "the server is back, but ";

void fail(NetReconnect* r, const std::string& reason, bool warn = false) {
  endTry(r);
  ++r->failed;
  say(r, reason, warn);
  scheduleTry(r);
}

std::string errorText(int err) { return std::strerror(err); }

// ===========================================================================
// The steps of a try
// ===========================================================================
void connectNext(NetReconnect* r);
void onStatus(int id, unsigned serial);

void onLookedUp(int id, unsigned serial) {
  NetReconnect* r = current(id, serial);
  if (r == nullptr || r->stage != RetryStage::LookingUp) return;
  drain(r->lookup->readyFd);
  addrinfo* list = comm_net_lookup_take(*r->lookup);
  if (list == nullptr && errno == EAGAIN) return;
  drop(&r->lookupWatch);
  r->lookup.reset();
  if (list == nullptr) {
    fail(r, errno == kNetErrLookupForNow ? "cannot look the host " + r->address.host +
                                               " up for now (" + gai_strerror(EAI_AGAIN) + ")"
                                         : "cannot find the host " + r->address.host);
    return;
  }
  r->addresses = list;
  r->next = list;
  r->lastError = ECONNREFUSED;
  connectNext(r);
}

void onConnected(int id, unsigned serial) {
  NetReconnect* r = current(id, serial);
  if (r == nullptr || r->stage != RetryStage::Connecting) return;
  drop(&r->connectWatch);
  const int err = comm_net_connect_end(r->socketFd);
  if (err != 0) {
    close(r->socketFd);
    r->socketFd = -1;
    r->lastError = err;
    connectNext(r);
    return;
  }
  freeaddrinfo(r->addresses);
  r->addresses = nullptr;
  r->next = nullptr;
  const int socketFd = r->socketFd;
  r->socketFd = -1;
  r->lineFd = comm_net_adopt(r->protocol, socketFd, true);   // takes the socket
  if (r->lineFd < 0) {
    fail(r, "cannot make the line: " + errorText(errno));
    return;
  }
  r->stage = RetryStage::Agreeing;
  r->statusWatch = new QSocketNotifier(comm_net_status_fd(r->lineFd), QSocketNotifier::Read);
  QObject::connect(r->statusWatch, &QSocketNotifier::activated,
                   [id, serial] { onStatus(id, serial); });
  onStatus(id, serial);   // a raw line is ready at once
}

// Connects to the next address of the lookup, or fails the try after the last.
void connectNext(NetReconnect* r) {
  while (r->next != nullptr) {
    const addrinfo* ai = r->next;
    r->next = ai->ai_next;
    r->socketFd = comm_net_connect_begin(ai);
    if (r->socketFd < 0) {
      r->lastError = errno;
      continue;
    }
    r->stage = RetryStage::Connecting;
    const int id = r->id;
    const unsigned serial = r->serial;
    r->connectWatch = new QSocketNotifier(r->socketFd, QSocketNotifier::Write);
    QObject::connect(r->connectWatch, &QSocketNotifier::activated,
                     [id, serial] { onConnected(id, serial); });
    return;
  }
  fail(r, "cannot connect: " + errorText(r->lastError));
}

// The port takes the line, as a local port takes a device that is back.
void attach(NetReconnect* r) {
  CommPort* p = comm_port(r->id);
  const int id = r->id;
  drop(&r->statusWatch);
  comm_net_end_status(r->lineFd);
  struct stat st {};
  r->ops->fstat(r->lineFd, &st);
  p->fd = r->lineFd;
  r->lineFd = -1;
  p->device = st.st_rdev;
  p->haveCounts = false;   // a connection counts no line errors
  p->counts = {};
  comm_set_state(p, PortState::Live);   // the strip says "connected"
  p->reattachProblem.clear();
  CaptureOpened(p->path);   // the loss was its error 1024; this is the return
  const int tries = r->tries;
  p->netBackAt = Clock::now();
  comm_net_reconnect_stop(p);   // r goes here
  comm_make_watches(id);
  if (p->dtrWanted) EscapeCommFunction(id, SETDTR);
  comm_update_watch(id);   // data waiting now posts WM_COMMNOTIFY
  platform_diagnose(portName(p->number) + " (" + p->path + "): the server is back (after " +
                    std::to_string(tries) + (tries == 1 ? " try" : " tries") +
                    "); the port is connected again");
  link_status_set_warning("");
  comm_net_say_settings_ended(p->fd);   // when it ended them while the settings were asked for
}

// What the look at the line found.
enum class LineNews { Nothing, Gone, Agreed, Settled, Refused, CannotSet };

void onStatus(int id, unsigned serial) {
  NetReconnect* r = current(id, serial);
  if (r == nullptr || (r->stage != RetryStage::Agreeing && r->stage != RetryStage::Setting)) return;
  drain(comm_net_status_fd(r->lineFd));
  NetLine* l = comm_net_line(r->lineFd);
  CommPort* p = comm_port(id);
  LineNews news = LineNews::Nothing;
  int outcome = 0;
  int notReady = 0;
  {
    std::lock_guard<std::mutex> held(l->lock);
    notReady = comm_net_not_ready_reason(*l);
    if (l->gone) {
      news = LineNews::Gone;
    } else if (r->stage == RetryStage::Agreeing && l->ready) {
      termios t = l->settings;
      if (comm_settings_for(p->dcb, &t) != 0 || !r->protocol->beginSettings(*l, t)) {
        news = LineNews::CannotSet;
      } else {
        news = LineNews::Agreed;
        r->dcbChanges = p->dcbChanges;
      }
    } else if (r->stage == RetryStage::Setting) {
      outcome = r->protocol->settingsOutcome(*l, false);
      if (outcome == 0) news = LineNews::Settled;
      if (outcome != 0 && outcome != kNetPending) news = LineNews::Refused;
    }
  }
  switch (news) {
    case LineNews::Nothing: return;
    case LineNews::Gone:
      // Raw TCP confirms nothing: a line gone then was gone at once.
      if (r->stage == RetryStage::Setting && r->protocol->confirmsSettings) {
        fail(r, "the server closed the connection before it confirmed the line settings");
      } else {
        fail(r,
             comm_net_not_ready_words(r->stage == RetryStage::Agreeing ? notReady : kNetErrClosed),
             notReady == kNetErrRefused);
      }
      return;
    case LineNews::CannotSet: fail(r, "the port's line settings cannot be sent"); return;
    case LineNews::Agreed:
      r->stage = RetryStage::Setting;
      r->timer->start(static_cast<int>(kNetConfirmWait.count()));
      comm_net_wake(*l);
      return;
    case LineNews::Refused:
      fail(r, std::string(kBackBut) + "it refused the line settings", true);
      return;
    case LineNews::Settled:
      if (p->dcbChanges != r->dcbChanges) {   // the program changed them meanwhile
        r->stage = RetryStage::Agreeing;
        onStatus(id, serial);
        return;
      }
      attach(r);
      return;
  }
}

void onTimer(int id, unsigned serial) {
  NetReconnect* r = current(id, serial);
  if (r == nullptr) return;
  switch (r->stage) {
    case RetryStage::Waiting: beginTry(r); return;
    case RetryStage::Setting: {
      NetLine* l = comm_net_line(r->lineFd);
      int outcome;
      {
        std::lock_guard<std::mutex> held(l->lock);
        outcome = r->protocol->settingsOutcome(*l, true);
      }
      if (outcome == 0) {
        attach(r);
      } else {
        fail(r,
             std::string(kBackBut) + "it does not confirm the line settings within " +
                 std::to_string(kNetConfirmWait.count() / 1000) + " s",
             true);
      }
      return;
    }
    case RetryStage::Agreeing: {
      NetLine* l = comm_net_line(r->lineFd);
      int notReady;
      {
        std::lock_guard<std::mutex> held(l->lock);
        notReady = comm_net_not_ready_reason(*l);
      }
      fail(r, comm_net_not_ready_words(notReady));
      return;
    }
    default:
      fail(r, "no answer from the server within " + std::to_string(kNetOpenWait.count() / 1000) +
                  " s");
      return;
  }
}

void beginTry(NetReconnect* r) {
  const int id = r->id;
  const unsigned serial = r->serial;
  ++r->tries;
  ++g_triesTotal;
  link_status_retrying(comm_port(id)->number, r->failed, 0);
  r->stage = RetryStage::LookingUp;
  r->timer->start(static_cast<int>(kNetOpenWait.count()));   // the whole try but the settings
  // A numeric address is found at once; a name may take the resolver long.
  r->lookup = comm_net_lookup(r->address);
  if (r->lookup == nullptr) {
    fail(r, "cannot look the host up: " + errorText(errno));
    return;
  }
  r->lookupWatch = new QSocketNotifier(r->lookup->readyFd, QSocketNotifier::Read);
  QObject::connect(r->lookupWatch, &QSocketNotifier::activated,
                   [id, serial] { onLookedUp(id, serial); });
}

}   // namespace

// ===========================================================================
// Starting and stopping
// ===========================================================================
void comm_net_reconnect_start(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr || p->state != PortState::Reconnecting || p->reconnect != nullptr) return;
  const NetProtocol* protocol = comm_net_protocol_for(p->path.c_str());
  NetAddress address;
  if (protocol == nullptr ||
      !comm_net_parse_address(p->path.c_str() + std::strlen(protocol->prefix), &address)) {
    return;   // the open parsed it: not reached
  }
  // A port that has never been back has no time of it: it starts afresh.
  if (p->netNextWaitMs == 0 || p->netBackAt == Clock::time_point{} ||
      Clock::now() - p->netBackAt >= kNetSteadyMs) {
    p->netNextWaitMs = kNetRetryFirstMs;
  }
  platform_diagnose(portName(p->number) + " (" + p->path +
                    "): the server is gone; the port calls it again, first in " +
                    link_status_seconds(p->netNextWaitMs) +
                    ", then with a wait that doubles up to " +
                    std::to_string(kNetRetryMostMs / 1000) + " s");
  if (QCoreApplication::instance() == nullptr) return;   // no event loop: no calling

  auto* r = new NetReconnect;
  r->id = id;
  r->serial = g_nextSerial++;
  r->protocol = protocol;
  r->ops = p->ops;
  r->address = address;
  r->timer = new QTimer();
  r->timer->setSingleShot(true);
  const unsigned serial = r->serial;
  QObject::connect(r->timer, &QTimer::timeout, [id, serial] { onTimer(id, serial); });
  p->reconnect = r;
  scheduleTry(r);
}

void comm_net_reconnect_stop(CommPort* p) {
  NetReconnect* r = p->reconnect;
  if (r == nullptr) return;
  p->reconnect = nullptr;
  endTry(r);
  // The timer may be inside its own signal (a try from it): later, then.
  r->timer->stop();
  r->timer->deleteLater();
  delete r;
}

int comm_net_reconnect_tries(int id) {
  const CommPort* p = comm_port(id);
  return p != nullptr && p->reconnect != nullptr ? p->reconnect->tries : -1;
}

long comm_net_reconnect_tries_total() { return g_triesTotal; }
