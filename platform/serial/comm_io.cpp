// Serial ports at work: reading, the transmit queue, the error word and
// events, notifications to the window, a vanished device, modem lines.
//
// Sections: watching the descriptor / a vanished device / line errors /
// reading / writing / errors and events / notifications / escape functions.
#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/base/frame_clock.h"
#include "platform/base/taken_list.h"
#include "platform/capture.h"
#include "platform/messages.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"

// ===========================================================================
// Watching the descriptor
// ===========================================================================
namespace {

// Errors that say the device itself is gone rather than busy.
bool isGone(int err) {
  return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE || err == EBADF;
}

bool wantsNotice(const CommPort& p) {
  return p.notifyWnd != 0 && (p.inThreshold >= 0 || (p.eventMask & EV_RXCHAR) != 0);
}

// The flags of the notification for waiting data, 0 when none is wanted.
WORD noticeFlags(const CommPort& p) {
  if (p.notifyWnd == 0) return 0;
  if (p.inThreshold >= 0) return CN_RECEIVE;
  return (p.eventMask & EV_RXCHAR) != 0 ? CN_EVENT : 0;
}

// A window that no longer takes messages ends notification, so waiting
// data cannot keep the watch firing for nobody.
void post(int id, CommPort* p, WORD flags) {
  if (PostMessage(p->notifyWnd, WM_COMMNOTIFY, static_cast<WPARAM>(id), MAKELPARAM(flags, 0))) {
    p->notifyPending = true;
  } else {
    p->notifyWnd = 0;
  }
}

// After a read that brought data the descriptor rests for the rest of a
// display frame before it is watched again: a host at the line rate sends a
// few bytes every few milliseconds, and each wake-up costs a round of the
// program's loop and a paint. What arrives meanwhile is read in one go when
// the frame is over (the picture is shown at the same pace, paint.cpp);
// data after a quiet spell is read at once.
std::vector<int> g_resting;    // ids of the resting ports
std::vector<int> g_deferred;   // ids of ports whose watch waits for the loop's next wait

// Data already waiting when a rest ends is read by the receive loop in the
// same frame, so watching the descriptor again would only be undone by that
// read's rest: each watch switched on or off wakes the event loop once more.
// The watch comes back only if the loop is about to wait with the data
// still unread (the program was busy elsewhere).
void watchDeferredPorts() {
  if (g_deferred.empty()) return;
  TakenList<int> ids(g_deferred);
  for (int id : ids.items()) {
    CommPort* p = comm_port(id);
    if (p == nullptr || p->state != PortState::Deferred) continue;
    comm_set_state(p, PortState::Live);
    comm_update_watch(id);
  }
}

bool deferWatch(int id, CommPort* p) {
  static QPointer<QAbstractEventDispatcher> hooked;   // null again once that loop is gone
  QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  if (loop == nullptr) return false;
  if (hooked != loop) {
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, watchDeferredPorts);
    hooked = loop;
  }
  comm_set_state(p, PortState::Deferred);
  g_deferred.push_back(id);
  return true;
}

void endRest() {
  TakenList<int> ids(g_resting);
  for (int id : ids.items()) {
    CommPort* p = comm_port(id);
    if (p == nullptr || p->state != PortState::Resting) continue;
    // Only a hint for pacing what is shown, so the plain call: the
    // device table's count of calls stays what the program itself makes.
    pollfd pfd{p->fd, POLLIN, 0};
    const bool waiting = p->fd >= 0 && ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0;
    if (waiting) platform_frame_expect_read();
    if (waiting && deferWatch(id, p)) continue;
    comm_set_state(p, PortState::Live);
    comm_update_watch(id);
  }
}

void rest(int id, CommPort* p) {
  if (p->state != PortState::Live || p->readWatch == nullptr) return;
  comm_set_state(p, PortState::Resting);
  g_resting.push_back(id);
  platform_at_next_frame(endRest, true);
}

// Lets go of a dead device at once: a USB serial driver gives the adapter's
// number to a re-plugged one only once the old descriptor is closed. The
// watches may be inside their own signal now, so they go later.
void releaseDevice(CommPort* p) {
  for (QSocketNotifier** w : {&p->readWatch, &p->writeWatch}) {
    if (*w == nullptr) continue;
    (*w)->setEnabled(false);
    (*w)->deleteLater();
    *w = nullptr;
  }
  if (p->fd >= 0) p->ops->close(p->fd);   // also lets go of the lock
  p->fd = -1;
  p->device = 0;
}

// True when the device has hung up (poll says so without waiting).
bool hungUp(const CommPort& p) {
  pollfd pfd{p.fd, POLLIN, 0};
  if (p.ops->poll(&pfd, 1, 0) < 0) return false;
  return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}   // namespace

void comm_update_watch(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr) return;
  if (p->readWatch != nullptr)
    p->readWatch->setEnabled(p->state == PortState::Live && wantsNotice(*p) && !p->notifyPending);
  if (p->writeWatch != nullptr) p->writeWatch->setEnabled(comm_attached(p->state) && p->txLen > 0);
}

bool comm_read_watched(int id) {
  const CommPort* p = comm_port(id);
  return p != nullptr && p->readWatch != nullptr && p->readWatch->isEnabled();
}

bool comm_write_watched(int id) {
  const CommPort* p = comm_port(id);
  return p != nullptr && p->writeWatch != nullptr && p->writeWatch->isEnabled();
}

void comm_on_readable(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr || !comm_attached(p->state)) return;
  if (hungUp(*p)) {
    comm_vanish(id);
    return;
  }
  if ((p->eventMask & EV_RXCHAR) != 0) p->eventWord |= EV_RXCHAR;
  if (!p->notifyPending) {
    const WORD flags = noticeFlags(*p);
    if (flags != 0) post(id, p, flags);
  }
  // Until the program reads, waiting data must not wake the loop again.
  comm_update_watch(id);
}

// ===========================================================================
// A vanished device
// ===========================================================================
void comm_vanish(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr || !comm_attached(p->state)) return;
  // Refused only by a bug (said then): the port keeps what it has.
  if (!comm_set_state(p, !p->waitsForReturn  ? PortState::GoneForGood
                         : p->path[0] != '/' ? PortState::Reconnecting
                                             : PortState::WaitingForDevice)) {
    return;
  }
  p->errorWord |= kCommErrorVanished;
  p->txLen = 0;   // nothing more will go out
  p->txHead = 0;
  link_status_line_error(p->number, kCommErrorVanished);
  // Exactly CN_RECEIVE, so the receive handler reads and shows the error
  // word; unless a notification is outstanding, whose reader will see it.
  if (p->notifyWnd != 0 && !p->notifyPending) post(id, p, CN_RECEIVE);
  comm_update_watch(id);
  releaseDevice(p);
  comm_watch_path(id);
}

// ===========================================================================
// Line errors
// ===========================================================================
void comm_take_line_errors(CommPort* p) {
  if (!p->haveCounts || !comm_attached(p->state)) return;
  serial_icounter_struct now{};
  if (p->ops->ioctl(p->fd, TIOCGICOUNT, &now) != 0) return;
  const struct {
    int serial_icounter_struct::*count;
    UINT bit;
  } kErrorCounts[] = {
      {&serial_icounter_struct::overrun, CE_OVERRUN},
      {&serial_icounter_struct::buf_overrun, CE_RXOVER},
      {&serial_icounter_struct::frame, CE_FRAME},
      {&serial_icounter_struct::parity, CE_RXPARITY},
      {&serial_icounter_struct::brk, CE_BREAK},
  };
  UINT found = 0;
  for (const auto& e : kErrorCounts) {
    if (now.*e.count != p->counts.*e.count) found |= e.bit;
  }
  p->errorWord |= found;
  p->counts = now;
  link_status_line_error(p->number, found);
}

// ===========================================================================
// Reading
// ===========================================================================
int ReadComm(int id, void* buf, int max) {
  CommPort* p = comm_port(id);
  if (p == nullptr) return 0;
  p->notifyPending = false;   // the program has answered the notification
  if (p->state == PortState::Deferred) comm_set_state(p, PortState::Live);
  int n = 0;
  if (comm_attached(p->state) && buf != nullptr && max > 0) {
    const ssize_t r = p->ops->read(p->fd, buf, static_cast<std::size_t>(max));
    if (r > 0) {
      n = static_cast<int>(r);
      CaptureReceived(buf, static_cast<std::size_t>(n));
      // A full read may leave more waiting: that is announced at once.
      if (n < max) rest(id, p);
    } else if (r == 0 || isGone(errno) || hungUp(*p)) {
      comm_vanish(id);   // end of file on a raw descriptor with VMIN 1: hung up
    }
  }
  comm_take_line_errors(p);
  comm_update_watch(id);
  return p->errorWord != 0 ? -n : n;
}

// ===========================================================================
// Writing
// ===========================================================================
void comm_flush(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr) return;
  while (p->txLen > 0 && comm_attached(p->state)) {
    // The oldest bytes up to the end of the ring, then from its start.
    const std::size_t chunk = std::min(p->txLen, kCommTxQueueBytes - p->txHead);
    const ssize_t w = p->ops->write(p->fd, p->tx.data() + p->txHead, chunk);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && isGone(errno)) {
      comm_vanish(id);
      break;
    }
    if (w <= 0) break;   // the device takes no more for now (EAGAIN, or held by XOFF)
    p->txHead = (p->txHead + static_cast<std::size_t>(w)) % kCommTxQueueBytes;
    p->txLen -= static_cast<std::size_t>(w);
    if (p->txLen == 0) p->txHead = 0;
  }
  comm_update_watch(id);
}

int WriteComm(int id, const void* buf, int count) {
  CommPort* p = comm_port(id);
  if (p == nullptr || !comm_attached(p->state) || buf == nullptr || count <= 0) return 0;
  comm_flush(id);   // older bytes first, and room for new ones
  if (!comm_attached(p->state)) return 0;
  const auto* bytes = static_cast<const char*>(buf);
  const std::size_t take = std::min(static_cast<std::size_t>(count), kCommTxQueueBytes - p->txLen);
  for (std::size_t i = 0; i < take; ++i) {
    p->tx[(p->txHead + p->txLen + i) % kCommTxQueueBytes] = bytes[i];
  }
  p->txLen += take;
  CaptureSent(bytes, take);
  comm_flush(id);
  if (!comm_attached(p->state)) return 0;
  return static_cast<int>(take);
}

// ===========================================================================
// Errors and events
// ===========================================================================
int GetCommError(int id, COMSTAT* stat) {
  CommPort* p = comm_port(id);
  if (stat != nullptr) *stat = COMSTAT{};
  if (p == nullptr) return 0;
  if (comm_attached(p->state) && hungUp(*p)) comm_vanish(id);
  comm_take_line_errors(p);
  if (stat != nullptr && comm_attached(p->state)) {
    int waiting = 0;
    if (p->ops->ioctl(p->fd, FIONREAD, &waiting) == 0 && waiting > 0) {
      stat->cbInQue = static_cast<UINT>(waiting);
    }
    int unsent = 0;
    if (p->ops->ioctl(p->fd, TIOCOUTQ, &unsent) != 0 || unsent < 0) unsent = 0;
    stat->cbOutQue = static_cast<UINT>(p->txLen) + static_cast<UINT>(unsent);
  }
  const UINT word = p->errorWord;
  p->errorWord = 0;
  if (word != 0) CaptureError(static_cast<std::int16_t>(static_cast<WORD>(word)));
  return static_cast<std::int16_t>(static_cast<WORD>(word));
}

UINT* SetCommEventMask(int id, UINT mask) {
  CommPort* p = comm_port(id);
  if (p == nullptr) return nullptr;
  p->eventMask = mask;
  p->eventWord &= mask;
  comm_update_watch(id);
  return &p->eventWord;
}

UINT GetCommEventMask(int id, int clear) {
  CommPort* p = comm_port(id);
  if (p == nullptr) return 0;
  const UINT word = p->eventWord;
  p->eventWord &= ~static_cast<UINT>(clear);
  return word;
}

// ===========================================================================
// Notifications
// ===========================================================================
BOOL EnableCommNotification(int id, HWND hWnd, int inThreshold, int /*outThreshold*/) {
  CommPort* p = comm_port(id);
  if (p == nullptr) return FALSE;
  p->notifyWnd = hWnd;
  p->inThreshold = inThreshold < 0 ? -1 : inThreshold;
  p->notifyPending = false;
  comm_update_watch(id);
  return TRUE;
}

// ===========================================================================
// Escape functions
// ===========================================================================
namespace {

// Modem-control calls on a device that has no modem lines (a
// pseudo-terminal) fail with these; that is not an error here.
bool noModemLines(int err) { return err == ENOTTY || err == EINVAL; }

LONG modemLine(const CommPort& p, unsigned long request, int line) {
  if (p.ops->ioctl(p.fd, request, &line) == 0) return 0;
  return noModemLines(errno) || isGone(errno) ? 0 : -1;
}

}   // namespace

LONG EscapeCommFunction(int id, int func) {
  if (func == GETMAXCOM) {
    const int highest = comm_highest_port();
    return highest > 0 ? highest - 1 : 0;
  }
  CommPort* p = comm_port(id);
  if (p == nullptr) return -1;
  // DTR as the program wants it, raised again when the device comes back.
  if (func == SETDTR || func == CLRDTR) p->dtrWanted = func == SETDTR;
  if (comm_detached(p->state)) return 0;   // a vanished device takes every request quietly
  switch (func) {
    case SETDTR: return modemLine(*p, TIOCMBIS, TIOCM_DTR);
    case CLRDTR: return modemLine(*p, TIOCMBIC, TIOCM_DTR);
    case SETRTS: return modemLine(*p, TIOCMBIS, TIOCM_RTS);
    case CLRRTS: return modemLine(*p, TIOCMBIC, TIOCM_RTS);
    case SETXOFF: return p->ops->tcflow(p->fd, TCOOFF) == 0 ? 0 : -1;
    case SETXON: {
      const LONG r = p->ops->tcflow(p->fd, TCOON) == 0 ? 0 : -1;
      comm_flush(id);
      return r;
    }
    case RESETDEV: return 0;
    default: return -1;
  }
}
