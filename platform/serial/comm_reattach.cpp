// A port whose device vanished stays open toward the program and waits for
// the same path to come back: inotify on the path's folder says at once
// when something there is made, renamed or has its mode changed (udev makes
// a node, then sets its group), and a check every kCommReattachPollMs
// covers what inotify cannot see (the folder itself gone, as
// /dev/serial/by-id is while no adapter is plugged in, or a link whose
// target lives elsewhere). Each event or check tries the path; the first
// open that succeeds puts the port back: exclusive, raw, the port's
// settings, then DTR when the program had raised it, and the descriptor
// watched again, so data waiting posts WM_COMMNOTIFY as before.
//
// A network port (tcp:, rfc2217:) has no path to watch: it calls its
// server again instead (comm_reconnect.cpp).
// A check costs what a stat costs. While the device that is back is held
// by another program, the same node (device, inode and change time) is
// not looked for in every process's descriptors again at each check: the
// node is watched for closes meanwhile, and a close (or any change in its
// folder), or every kCommHiddenHolderRecheckMs, has the holders found
// looked at; all processes are looked at again once none holds it. A
// holder that /proc does not show (the open found it locked) is looked
// for again every kCommHiddenHolderRecheckMs; a new node (udev made it
// again, or set its group: its change time moves) is looked at at once.
//
// Two things are never taken for the device coming back: a pseudo-terminal
// named by its own node (/dev/pts/N: the number goes to the next terminal
// anyone opens, so the port does not wait for it at all), and a device that
// another program has open when it appears (a terminal that reused the
// number behind a link, or a program the user started on the new adapter):
// the port waits until that program lets go.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/base/diagnostics.h"
#include "platform/capture.h"
#include "platform/kernel.h"
#include "platform/serial/comm_explain.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/device_users.h"
#include "platform/serial/link_status.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the last full look at a node that was back found, for each port.
struct HeldLook {
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  std::vector<DeviceUser> users;   // empty: none shown, and the open was refused
  Clock::time_point at;
  bool stale = false;   // an inotify event came since: the node was closed, or its folder changed
};

std::array<HeldLook, kCommMaxOpen> g_held;

bool sameNode(const HeldLook& h, const struct stat& st) {
  return h.valid && h.device == st.st_rdev && h.inode == st.st_ino &&
         h.changed.tv_sec == st.st_ctim.tv_sec && h.changed.tv_nsec == st.st_ctim.tv_nsec;
}

// True when the last look at this same node still holds: its holders have
// it open yet, or a hidden holder is not due to be looked for again.
// A holder's close of the node is an inotify event (the node is watched
// while it is held): then, and every kCommHiddenHolderRecheckMs for a
// holder that reached the device by another node, the holders found are
// looked at; every process only once none of them holds it any more. A
// holder that opens and closes the device all the time costs a look at
// its own descriptors for each close, not one at every process's.
bool stillHeld(HeldLook& h, const struct stat& st) {
  if (!sameNode(h, st)) return false;
  const auto now = Clock::now();
  const bool due = now - h.at >= std::chrono::milliseconds(kCommHiddenHolderRecheckMs);
  if (h.users.empty()) return !due;   // a hidden holder: the open's own close is an event too
  if (!h.stale && !due) return true;
  h.stale = false;
  if (!device_users_still_hold(h.users, st.st_rdev)) return false;
  h.at = now;
  return true;
}

constexpr uint32_t kNodeEvents = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;

constexpr uint32_t kPathEvents = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string portName(int number) { return "COM" + std::to_string(number); }

void drainEvents(int fd) {
  alignas(inotify_event) char buf[4096];
  while (read(fd, buf, sizeof buf) > 0) {
  }
}

// A device that is back but is not taken is said once per reason: `why`
// is a diagnostic line "COM2 (/dev/...): reason".
void noteProblem(CommPort* p, const std::string& why, const char* after) {
  if (why == p->reattachProblem) return;
  p->reattachProblem = why;
  platform_diagnose(why + after);
  link_status_set_warning("the device is back, but " + why.substr(why.find(": ") + 2));
}

void noteProblem(CommPort* p, const CommOpenFailure& f) {
  const std::string name = portName(p->number);
  noteProblem(p, comm_open_failure_text(name.c_str(), p->path, f.fault, f.err),
              " (the device is back, but does not open: trying again)");
}

void noteHeld(CommPort* p, const std::vector<DeviceUser>& users) {
  noteProblem(p,
              portName(p->number) + " (" + p->path + "): open in " + device_users_text(users) +
                  "; the port takes the device once that program lets go of it",
              "");
}

}   // namespace

bool comm_is_own_pty_node(const std::string& path, dev_t device) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  return device_pty_index(device) >= 0;
}

void comm_watch_path(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr || p->path.empty()) return;
  if (p->state == PortState::GoneForGood) {
    platform_diagnose(portName(p->number) + " (" + p->path +
                      "): the device is gone; a pseudo-terminal's number goes to the next "
                      "terminal opened, so the port does not wait for it: choose Disconnect, "
                      "then Connect (map the port to a symbolic link to have it waited for)");
    return;
  }
  if (p->state == PortState::Reconnecting) {
    comm_net_reconnect_start(id);
    return;
  }
  if (p->state != PortState::WaitingForDevice || QCoreApplication::instance() == nullptr) return;
  g_held[id] = HeldLook{};
  comm_stop_watching_path(p);
  p->pathWatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (p->pathWatchFd >= 0 &&
      inotify_add_watch(p->pathWatchFd, folderOf(p->path).c_str(), kPathEvents) >= 0) {
    p->pathWatch = new QSocketNotifier(p->pathWatchFd, QSocketNotifier::Read);
    QObject::connect(p->pathWatch, &QSocketNotifier::activated, [id] {
      CommPort* q = comm_port(id);
      if (q == nullptr || q->pathWatchFd < 0) return;
      drainEvents(q->pathWatchFd);
      g_held[id].stale = true;
      comm_try_reattach(id);
    });
  } else if (p->pathWatchFd >= 0) {
    close(p->pathWatchFd);   // no folder to watch: the check alone
    p->pathWatchFd = -1;
  }
  p->pathPoll = new QTimer();
  p->pathPoll->setInterval(kCommReattachPollMs);
  QObject::connect(p->pathPoll, &QTimer::timeout, [id] { comm_try_reattach(id); });
  p->pathPoll->start();
}

void comm_stop_watching_path(CommPort* p) {
  comm_net_reconnect_stop(p);
  // Either may be inside its own signal (a reattach from it): later, then.
  if (p->pathWatch != nullptr) {
    p->pathWatch->setEnabled(false);
    p->pathWatch->deleteLater();
    p->pathWatch = nullptr;
  }
  if (p->pathWatchFd >= 0) close(p->pathWatchFd);
  p->pathWatchFd = -1;
  if (p->pathPoll != nullptr) {
    p->pathPoll->stop();
    p->pathPoll->deleteLater();
    p->pathPoll = nullptr;
  }
}

bool comm_try_reattach(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr || p->state != PortState::WaitingForDevice) return false;
  struct stat st {};
  if (stat(p->path.c_str(), &st) != 0) return false;   // not back yet: nothing to say
  HeldLook& held = g_held[id];
  if (S_ISCHR(st.st_mode)) {
    if (stillHeld(held, st)) return false;   // said already
    held = HeldLook{true,        st.st_rdev, st.st_ino, st.st_ctim, device_users(st.st_rdev),
                    Clock::now()};
    if (!held.users.empty()) {
      if (p->pathWatchFd >= 0) inotify_add_watch(p->pathWatchFd, p->path.c_str(), kNodeEvents);
      noteHeld(p, held.users);
      return false;
    }
  } else {
    held = HeldLook{};
  }

  CommPort fresh;
  CommOpenFailure failure;
  if (!comm_open_device(id, p->path, &fresh, &failure)) {
    noteProblem(p, failure);
    return false;
  }
  p->fd = fresh.fd;
  p->ops = fresh.ops;
  p->device = fresh.device;
  p->saved = fresh.saved;   // the new device's own settings, put back at close
  p->haveSaved = true;
  p->raw = fresh.raw;
  p->haveCounts = fresh.haveCounts;
  p->counts = fresh.counts;
  p->waitsForReturn = fresh.waitsForReturn;
  // As the program opens a port: the settings, then DTR.
  const int applied = comm_apply_settings(p, p->dcb);
  if (applied != 0) {
    failure = CommOpenFailure{CommOpenFault::Refused, EINVAL, applied};
    p->ops->ioctl(p->fd, TIOCNXCL, nullptr);
    p->ops->close(p->fd);
    p->fd = -1;
    p->device = 0;
    noteProblem(p, failure);
    return false;
  }
  comm_set_state(p, PortState::Live);   // the strip says "connected"
  p->reattachProblem.clear();
  held = HeldLook{};
  CaptureOpened(p->path);   // the loss was its error 1024; this is the return
  comm_stop_watching_path(p);
  comm_make_watches(id);
  if (p->dtrWanted) EscapeCommFunction(id, SETDTR);
  comm_update_watch(id);         // data waiting now posts WM_COMMNOTIFY
  link_status_set_warning("");   // nobody else had it open: looked at above
  return true;
}
