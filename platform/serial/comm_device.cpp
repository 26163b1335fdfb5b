// The termios table of device operations (each one the system call of the
// same name) and the choice of table for a port being opened.
#include "platform/serial/comm_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/serial/net/comm_net.h"

namespace {

const CommDeviceOps* g_override = nullptr;

int termiosOpen(const char* path, int flags) { return ::open(path, flags); }
int termiosIoctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

}   // namespace

const CommDeviceOps kTermiosDeviceOps = {
    .name = "termios",
    .open = termiosOpen,
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .fstat = ::fstat,
    .tcgetattr = ::tcgetattr,
    .tcsetattr = ::tcsetattr,
    .tcflush = ::tcflush,
    .tcflow = ::tcflow,
    .flock = ::flock,
    .ioctl = termiosIoctl,
    .poll = ::poll,
};

const CommDeviceOps* comm_device_ops_for(const char* path) {
  if (g_override != nullptr) return g_override;
  if (const CommDeviceOps* net = comm_net_device_ops_for(path)) return net;
  return &kTermiosDeviceOps;
}

void comm_set_device_ops_override(const CommDeviceOps* ops) { g_override = ops; }
