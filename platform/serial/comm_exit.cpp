// The serial ports at the program's end (see comm_exit.h).
#include "platform/serial/comm_exit.h"

#include <sys/ioctl.h>
#include <termios.h>

#include "platform/serial/comm_internal.h"

// Tells whether a port slot is in use and, when a signal ends the process, walks the slots to undo
// what opening did to the devices.
bool comm_is_open(int id) { return comm_port(id) != nullptr; }

void comm_put_devices_back_from_signal() {
  for (int id = 0; id < kCommMaxOpen; ++id) {
    const CommPort* p = comm_port(id);
    // A detached port has fd -1, so there is nothing to restore.
    if (p == nullptr || p->fd < 0 || p->ops != &kTermiosDeviceOps) continue;
    int dtr = TIOCM_DTR;
    ioctl(p->fd, TIOCMBIC, &dtr);
    if (p->haveSaved) tcsetattr(p->fd, TCSANOW, &p->saved);
    ioctl(p->fd, TIOCNXCL, nullptr);
  }
}
