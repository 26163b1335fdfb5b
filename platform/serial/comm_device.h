// The serial device's system calls, behind one small table of operations.
//
// Every call the port code makes on a port's descriptor goes through the
// table the port was opened with, so another transport (a network socket
// standing in for a serial line) can be a second table, and tests can put
// a table in front that fails on demand. The termios table is the default:
// each operation is the system call of the same name, with its return value
// and errno unchanged. A table is chosen once per port, when it is opened,
// by comm_device_ops_for(); it stays with the port until it closes.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

// Each operation returns what the system call returns (-1 with errno set on
// failure), so the port code treats every table alike.
struct CommDeviceOps {
  const char* name;   // "termios", ...; for messages and tests
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buf, std::size_t count);
  ssize_t (*write)(int fd, const void* buf, std::size_t count);
  int (*fstat)(int fd, struct stat* st);
  int (*tcgetattr)(int fd, termios* t);
  int (*tcsetattr)(int fd, int when, const termios* t);
  int (*tcflush)(int fd, int queue);
  int (*tcflow)(int fd, int action);
  int (*flock)(int fd, int operation);
  // TIOCEXCL/TIOCNXCL, TIOCGICOUNT (the error counters), FIONREAD and
  // TIOCOUTQ (queued bytes), TIOCMBIS/TIOCMBIC (the modem lines).
  int (*ioctl)(int fd, unsigned long request, void* arg);
  // poll() on one descriptor, to see a hang-up without waiting.
  int (*poll)(pollfd* fds, nfds_t count, int timeout);
};

// The system calls themselves.
extern const CommDeviceOps kTermiosDeviceOps;

// The table for a port whose device is at `path`: the test override when
// one is installed, otherwise the transport that serves the path (termios
// for a device node). Never null.
const CommDeviceOps* comm_device_ops_for(const char* path);

// ---------------------------------------------------------------------------
// For tests
// ---------------------------------------------------------------------------
// Ports opened from now on use `ops` whatever their path; null puts the
// normal choice back. Ports already open keep their table.
// ResetPlatform removes the override.
void comm_set_device_ops_override(const CommDeviceOps* ops);
