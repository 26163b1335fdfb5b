// Serial ports: from a port name to a device, opening and closing, the
// device control block, and GETMAXCOM.
//
// Sections: the port table / names and devices / opening and closing /
// line settings.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/reset.h"
#include "platform/capture.h"
#include "platform/kernel.h"
#include "platform/port_override.h"
#include "platform/serial/comm_explain.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/comm_other_users.h"
#include "platform/serial/link_status.h"
#include "platform/serial/net/comm_net.h"

// ===========================================================================
// The port table
// ===========================================================================
namespace {

CommPort g_ports[kCommMaxOpen];
bool g_resetHookAdded = false;

}   // namespace

CommPort* comm_port(int id) {
  if (id < 0 || id >= kCommMaxOpen || g_ports[id].state == PortState::Closed) return nullptr;
  return &g_ports[id];
}

PortState comm_state_of_number(int number) {
  for (const CommPort& p : g_ports) {
    if (p.state != PortState::Closed && p.number == number) return p.state;
  }
  return PortState::Closed;
}

// ===========================================================================
// Names and devices
// ===========================================================================
namespace {

constexpr const char kPortsFile[] = "WIN.INI";
constexpr const char kPortsSection[] = "ports";
constexpr const char kDefaultDevicePrefix[] = "/dev/ttyS";   // COMn -> /dev/ttyS<n-1>
constexpr int kMaxDevicePath = PATH_MAX;

// The n of "COMn" (n = 1..99, no leading zero), or 0 for any other name.
int portNumber(const char* name) {
  if (name == nullptr) return 0;
  if (std::strlen(name) < 4 || (name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' ||
      (name[2] | 0x20) != 'm') {
    return 0;
  }
  const char* d = name + 3;
  if (d[0] < '1' || d[0] > '9') return 0;
  int n = d[0] - '0';
  if (d[1] != '\0') {
    if (d[1] < '0' || d[1] > '9' || d[2] != '\0') return 0;
    n = n * 10 + (d[1] - '0');
  }
  return n <= kCommMaxPortNumber ? n : 0;
}

// The [ports] line of port n, blanks removed; "" when there is none. A
// device given on the command line for port n stands in for the line.
std::string mappedPath(int n) {
  if (std::string run = PortDeviceForRun(n); !run.empty()) return run;
  char key[8];
  wsprintf(key, "COM%d", n);
  char path[kMaxDevicePath];
  GetPrivateProfileString(kPortsSection, key, "", path, sizeof path, kPortsFile);
  return path;
}

std::string defaultPath(int n) {
  char path[32];
  wsprintf(path, "%s%d", kDefaultDevicePrefix, n - 1);
  return path;
}

bool isCharDevice(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

int openErrorCode(int err) { return err == EBUSY || err == EWOULDBLOCK ? IE_OPEN : IE_HARDWARE; }

}   // namespace

int comm_port_number(const char* name) { return portNumber(name); }

// ===========================================================================
// Opening and closing
// ===========================================================================
namespace {

// Raw mode with the receiver on and the modem lines ignored, so reading
// never waits for carrier and nothing the host sends is echoed or changed.
// VMIN 1 on a non-blocking descriptor: an empty queue reads as EAGAIN, so a
// read of 0 bytes means the device hung up.
void makeRaw(termios* t) {
  cfmakeraw(t);
  t->c_cflag |= CLOCAL | CREAD;
  t->c_iflag &= ~static_cast<tcflag_t>(IXANY);
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
}

struct BaudRow {
  UINT code;       // CBR_... or 0 where there is none
  UINT rate;       // bits per second
  speed_t speed;   // termios speed
};

// CBR_14400, CBR_56000, CBR_128000 and CBR_256000 have no termios speed.
constexpr BaudRow kBaudTable[] = {
    {CBR_110, 110, B110},    {CBR_300, 300, B300},       {CBR_600, 600, B600},
    {CBR_1200, 1200, B1200}, {CBR_2400, 2400, B2400},    {CBR_4800, 4800, B4800},
    {CBR_9600, 9600, B9600}, {CBR_19200, 19200, B19200}, {CBR_38400, 38400, B38400},
    {0, 57600, B57600},      {0, 115200, B115200},       {0, 230400, B230400},
    {0, 460800, B460800},    {0, 921600, B921600},
};

const BaudRow* baudByValue(UINT value) {
  for (const BaudRow& r : kBaudTable) {
    if ((r.code != 0 && r.code == value) || r.rate == value) return &r;
  }
  return nullptr;
}

UINT baudValueOf(speed_t speed) {
  for (const BaudRow& r : kBaudTable) {
    if (r.speed == speed) return r.code != 0 ? r.code : r.rate;
  }
  return 0;
}

// The block that describes the device's settings as we left them at open.
DCB dcbFromTermios(int id, const termios& t) {
  DCB d{};
  d.Id = static_cast<BYTE>(id);
  d.BaudRate = baudValueOf(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
  }
  d.Parity = (t.c_cflag & PARENB) == 0 ? NOPARITY : (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  d.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  d.fBinary = 1;
  d.fOutX = (t.c_iflag & IXON) ? 1 : 0;
  d.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
  d.fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
  d.fRtsflow = d.fOutxCtsFlow;
  d.XonChar = static_cast<char>(t.c_cc[VSTART]);
  d.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  return d;
}

void makeWatches(int id, CommPort* p) {
  if (QCoreApplication::instance() == nullptr) return;   // no event loop: no notifications
  p->readWatch = new QSocketNotifier(p->fd, QSocketNotifier::Read);
  p->readWatch->setEnabled(false);
  QObject::connect(p->readWatch, &QSocketNotifier::activated, [id] { comm_on_readable(id); });
  p->writeWatch = new QSocketNotifier(p->fd, QSocketNotifier::Write);
  p->writeWatch->setEnabled(false);
  QObject::connect(p->writeWatch, &QSocketNotifier::activated, [id] { comm_flush(id); });
}

// Linux releases the descriptor even when close fails (EINTR included),
// so a failed close is not retried: a retry could close a descriptor that
// another open has been given meanwhile.
void closeFd(const CommDeviceOps* ops, int fd) { ops->close(fd); }

}   // namespace

UINT comm_baud_rate(UINT value) {
  const BaudRow* r = baudByValue(value);
  return r != nullptr ? r->rate : 0;
}

int OpenComm(const char* name, UINT /*inQueue*/, UINT /*outQueue*/) {
  if (!g_resetHookAdded) {
    platform_add_reset_hook(comm_close_all);
    g_resetHookAdded = true;
  }
  const int n = portNumber(name);
  if (n == 0) {
    comm_explain_open_failure(name, "", CommOpenFault::BadName, 0);
    return IE_BADID;
  }
  int id = -1;
  for (int i = 0; i < kCommMaxOpen; ++i) {
    const bool free = g_ports[i].state == PortState::Closed;
    if (!free && g_ports[i].number == n) return IE_OPEN;
    if (free && id < 0) id = i;
  }
  if (id < 0) return IE_MEMORY;

  std::string path = mappedPath(n);
  if (path.empty()) path = defaultPath(n);
  // Only absolute paths from the file, or a network port's address.
  if (path[0] != '/' && comm_net_device_ops_for(path.c_str()) == nullptr) {
    comm_explain_open_failure(name, path, CommOpenFault::NotAbsolute, 0);
    return IE_HARDWARE;
  }

  CommPort& p = g_ports[id];
  p = CommPort{};
  CommOpenFailure failure;
  if (!comm_open_device(id, path, &p, &failure)) {
    p = CommPort{};
    comm_explain_open_failure(name, path, failure.fault, failure.err);
    return failure.code;
  }
  p.number = n;
  p.path = path;
  p.dcb = dcbFromTermios(id, p.raw);
  makeWatches(id, &p);
  comm_set_state(&p, PortState::Live);   // the strip follows this port from now on
  comm_look_for_other_users(id, name, path, p.device);
  CaptureOpened(path);
  return id;
}

bool comm_open_device(int id, const std::string& path, CommPort* p, CommOpenFailure* failure) {
  auto fail = [failure](CommOpenFault fault, int err, int code) {
    *failure = CommOpenFailure{fault, err, code};
    return false;
  };
  const CommDeviceOps* ops = comm_device_ops_for(path.c_str());
  const int fd = ops->open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return fail(comm_open_fault_of(err), err, openErrorCode(err));
  }
  struct stat st {};
  termios t{};
  if (ops->fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ops->tcgetattr(fd, &t) != 0) {
    closeFd(ops, fd);
    return fail(CommOpenFault::NotTerminal, ENOTTY, IE_HARDWARE);
  }
  for (int other = 0; other < kCommMaxOpen; ++other) {
    const CommPort& o = g_ports[other];
    // The same device under another name (a vanished port's device is gone).
    if (other != id && comm_attached(o.state) && o.device == st.st_rdev) {
      closeFd(ops, fd);
      return fail(CommOpenFault::SameDevice, 0, IE_OPEN);
    }
  }
  if (ops->flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    closeFd(ops, fd);
    return fail(CommOpenFault::Locked, EWOULDBLOCK, IE_OPEN);
  }
  ops->ioctl(fd, TIOCEXCL,
             nullptr);   // further opens fail with EBUSY (root excepted, hence the flock too)

  const termios saved = t;
  makeRaw(&t);
  if (ops->tcsetattr(fd, TCSANOW, &t) != 0) {
    const int err = errno;
    closeFd(ops, fd);
    return fail(CommOpenFault::Refused, err, IE_HARDWARE);
  }
  ops->tcflush(fd, TCIOFLUSH);   // nothing from before we owned the line

  p->fd = fd;
  p->ops = ops;
  p->device = st.st_rdev;
  p->saved = saved;
  p->haveSaved = true;
  p->raw = t;
  p->haveCounts = ops->ioctl(fd, TIOCGICOUNT, &p->counts) == 0;   // the baseline
  // A network port calls its server again (comm_reconnect.cpp).
  p->waitsForReturn = path[0] != '/' || !comm_is_own_pty_node(path, st.st_rdev);
  return true;
}

void comm_make_watches(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr) return;
  // A notice the program has not answered yet was the old descriptor's
  // loss. Left standing it would keep the new one unwatched, and a hang-up
  // of the new one would go unseen until the program reads.
  p->notifyPending = false;
  makeWatches(id, p);
}

int CloseComm(int id) {
  CommPort* p = comm_port(id);
  if (p == nullptr) return IE_NOPEN;
  comm_end_look(id);   // its descriptors go with the port's
  // Never called from inside a watch's own signal (only from message
  // handlers), so the watches can go at once.
  delete p->readWatch;
  delete p->writeWatch;
  comm_stop_watching_path(p);
  if (p->fd >= 0) {   // none while the device is gone
    p->ops->tcflush(p->fd, TCIOFLUSH);
    if (p->haveSaved) p->ops->tcsetattr(p->fd, TCSANOW, &p->saved);
    p->ops->ioctl(p->fd, TIOCNXCL, nullptr);
    closeFd(p->ops, p->fd);
  }
  comm_set_state(p, PortState::Closed);
  *p = CommPort{};
  CaptureClosed();
  return 0;
}

void comm_close_all() {
  for (int id = 0; id < kCommMaxOpen; ++id) {
    if (g_ports[id].state != PortState::Closed) CloseComm(id);
  }
}

// ===========================================================================
// Line settings
// ===========================================================================
int GetCommState(int id, DCB* dcb) {
  CommPort* p = comm_port(id);
  if (p == nullptr || dcb == nullptr) return IE_NOPEN;
  *dcb = p->dcb;
  return 0;
}

int SetCommState(const DCB* dcb) {
  if (dcb == nullptr) return IE_NOPEN;
  const int id = dcb->Id;
  CommPort* p = comm_port(id);
  if (p == nullptr) return IE_NOPEN;
  const BaudRow* baud = baudByValue(dcb->BaudRate);
  if (baud == nullptr) return IE_BAUDRATE;
  if (dcb->ByteSize < 5 || dcb->ByteSize > 8) return IE_BYTESIZE;
  if (dcb->Parity > 4 || dcb->StopBits > TWOSTOPBITS) return IE_DEFAULT;
  if ((dcb->fOutX || dcb->fInX) && dcb->XonChar == dcb->XoffChar) return IE_DEFAULT;
  if (comm_detached(p->state)) {   // kept for the device when it comes back
    p->dcb = *dcb;
    ++p->dcbChanges;
    link_status_settings(p->number, *dcb);
    return 0;
  }
  const int applied = comm_apply_settings(p, *dcb);
  if (applied != 0) return applied;
  p->dcb = *dcb;
  link_status_settings(p->number, *dcb);
  return 0;
}

int comm_apply_settings(CommPort* p, const DCB& d) {
  termios t{};
  if (p->ops->tcgetattr(p->fd, &t) != 0) return IE_HARDWARE;
  const int made = comm_settings_for(d, &t);
  if (made != 0) return made;
  return p->ops->tcsetattr(p->fd, TCSANOW, &t) != 0 ? IE_HARDWARE : 0;
}

int comm_settings_for(const DCB& d, termios* settings) {
  const DCB* dcb = &d;
  const BaudRow* baud = baudByValue(dcb->BaudRate);
  if (baud == nullptr) return IE_BAUDRATE;
  termios& t = *settings;
  makeRaw(&t);
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= kSizes[dcb->ByteSize - 5];
  // Parity codes 0..4: none, odd, even, mark, space.
  constexpr tcflag_t kParity[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                                  PARENB | CMSPAR};
  t.c_cflag |= kParity[dcb->Parity];
  if (dcb->Parity != NOPARITY && dcb->fParity) t.c_iflag |= INPCK;
  if (dcb->StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;   // Linux has no 1.5 stop bits
  if (dcb->fOutxCtsFlow || dcb->fRtsflow) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  if (dcb->fOutX) t.c_iflag |= IXON;
  if (dcb->fInX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar);
  if (cfsetispeed(&t, baud->speed) != 0 || cfsetospeed(&t, baud->speed) != 0) return IE_HARDWARE;
  return 0;
}

// ===========================================================================
// GETMAXCOM
// ===========================================================================
// The highest port number mapped in [ports] or with a default device node.
int comm_highest_port() {
  int highest = 0;
  char keys[4096];
  const int len = GetPrivateProfileString(kPortsSection, nullptr, "", keys, sizeof keys,
                                          kPortsFile);
  for (int i = 0; i < len;) {
    const char* key = keys + i;
    const int n = portNumber(key);
    if (n > highest && !mappedPath(n).empty()) highest = n;
    i += static_cast<int>(std::strlen(key)) + 1;
  }
  for (int n = kCommMaxPortNumber; n > highest; --n) {
    if (isCharDevice(defaultPath(n))) {
      highest = n;
      break;
    }
  }
  return highest;
}
