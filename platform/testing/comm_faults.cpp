// The failing device table for tests (see comm_faults.h).
#include "platform/testing/comm_faults.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/window/window_shared.h"

namespace {

constexpr int kOps = static_cast<int>(CommOp::Count);

struct OpFault {
  int err = 0;                 // errno to fail with
  int left = 0;                // calls still to fail; < 0: every one
  unsigned long request = 0;   // Ioctl only: the request to fail, 0 for any
};

struct Faults {
  std::array<OpFault, kOps> byOp{};
  int nth = 0;   // fail the nth call from when it was set; 0: none
  int nthErr = 0;
  int writeLimit = -1;                      // most bytes a write takes; < 0: no limit
  int overrun = 0, frame = 0, parity = 0;   // added to the driver's counters
  int calls = 0;
  int failed = 0;
};

Faults g_faults;
bool g_resetHookAdded = false;

// True when this call is to fail; errno is set then.
bool fails(CommOp op, unsigned long request = 0) {
  ++g_faults.calls;
  if (g_faults.nth > 0 && --g_faults.nth == 0) {
    ++g_faults.failed;
    errno = g_faults.nthErr;
    return true;
  }
  OpFault& f = g_faults.byOp[static_cast<int>(op)];
  if (f.left == 0 || (f.request != 0 && f.request != request)) return false;
  if (f.left > 0) --f.left;
  ++g_faults.failed;
  errno = f.err;
  return true;
}

const CommDeviceOps& real() { return kTermiosDeviceOps; }

int faultOpen(const char* path, int flags) {
  return fails(CommOp::Open) ? -1 : real().open(path, flags);
}
int faultClose(int fd) {
  // A failed close still releases the descriptor, as close(2) does on Linux.
  const bool fail = fails(CommOp::Close);
  const int saved = errno;
  const int r = real().close(fd);
  if (!fail) return r;
  errno = saved;
  return -1;
}
ssize_t faultRead(int fd, void* buf, std::size_t count) {
  return fails(CommOp::Read) ? -1 : real().read(fd, buf, count);
}
ssize_t faultWrite(int fd, const void* buf, std::size_t count) {
  if (fails(CommOp::Write)) return -1;
  if (g_faults.writeLimit >= 0) {
    count = std::min(count, static_cast<std::size_t>(g_faults.writeLimit));
  }
  return real().write(fd, buf, count);
}
int faultFstat(int fd, struct stat* st) { return fails(CommOp::Fstat) ? -1 : real().fstat(fd, st); }
int faultTcgetattr(int fd, termios* t) {
  return fails(CommOp::Tcgetattr) ? -1 : real().tcgetattr(fd, t);
}
int faultTcsetattr(int fd, int when, const termios* t) {
  return fails(CommOp::Tcsetattr) ? -1 : real().tcsetattr(fd, when, t);
}
int faultTcflush(int fd, int queue) {
  return fails(CommOp::Tcflush) ? -1 : real().tcflush(fd, queue);
}
int faultTcflow(int fd, int action) {
  return fails(CommOp::Tcflow) ? -1 : real().tcflow(fd, action);
}
int faultFlock(int fd, int operation) {
  return fails(CommOp::Flock) ? -1 : real().flock(fd, operation);
}
int faultIoctl(int fd, unsigned long request, void* arg) {
  if (fails(CommOp::Ioctl, request)) return -1;
  if (request != TIOCGICOUNT) return real().ioctl(fd, request, arg);
  // A device without counters (a pty) reads as one whose counts start at 0.
  auto* counts = static_cast<serial_icounter_struct*>(arg);
  if (real().ioctl(fd, request, arg) != 0) *counts = serial_icounter_struct{};
  counts->overrun += g_faults.overrun;
  counts->frame += g_faults.frame;
  counts->parity += g_faults.parity;
  return 0;
}
int faultPoll(pollfd* fds, nfds_t count, int timeout) {
  return fails(CommOp::Poll) ? -1 : real().poll(fds, count, timeout);
}

const CommDeviceOps kFaultDeviceOps = {
    .name = "faults",
    .open = faultOpen,
    .close = faultClose,
    .read = faultRead,
    .write = faultWrite,
    .fstat = faultFstat,
    .tcgetattr = faultTcgetattr,
    .tcsetattr = faultTcsetattr,
    .tcflush = faultTcflush,
    .tcflow = faultTcflow,
    .flock = faultFlock,
    .ioctl = faultIoctl,
    .poll = faultPoll,
};

void forget() {
  g_faults = Faults{};
  comm_set_device_ops_override(nullptr);
}

}   // namespace

namespace tlrx_test {

void InstallCommFaults() {
  if (!g_resetHookAdded) {
    platform_add_reset_hook(forget);
    g_resetHookAdded = true;
  }
  g_faults = Faults{};
  comm_set_device_ops_override(&kFaultDeviceOps);
}

void RemoveCommFaults() { comm_set_device_ops_override(nullptr); }

void FailCommOp(CommOp op, int err, int count, unsigned long request) {
  g_faults.byOp[static_cast<int>(op)] = OpFault{err, count, request};
}

void FailNthCommCall(int n, int err) {
  g_faults.nth = std::max(n, 0);
  g_faults.nthErr = err;
}

void LimitCommWrites(int max) { g_faults.writeLimit = max; }

void AddCommLineErrors(int overrun, int frame, int parity) {
  g_faults.overrun += overrun;
  g_faults.frame += frame;
  g_faults.parity += parity;
}

int CommCalls() { return g_faults.calls; }
int CommCallsFailed() { return g_faults.failed; }

}   // namespace tlrx_test
