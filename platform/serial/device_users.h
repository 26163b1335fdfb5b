// Which other programs have a device open, as /proc tells: every process's
// open descriptors are looked at (those of other users only where the
// system lets us), and the ones that name the same device are reported
// with the process's name and id. The program's own process is left out,
// and so is a pseudo-terminal's own host (the process holding its master).
//
// Platform-internal: never included outside platform/, except by tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct DeviceUser {
  pid_t pid = 0;
  std::string name;   // the process's command name (/proc/<pid>/comm)
};

// Other processes with the character device `device` (an st_rdev) open, in
// order of process id; empty when none is found (or /proc is not there).
std::vector<DeviceUser> device_users(dev_t device);
// True when one of `users` (as device_users found them) still has `device`
// open: a look at those processes' descriptors only, which costs a few
// stats where device_users looks at every process's.
bool device_users_still_hold(const std::vector<DeviceUser>& users, dev_t device);
// The index of the pseudo-terminal slave `device` (an st_rdev): 3 for
// /dev/pts/3; -1 for any other device.
long device_pty_index(dev_t device);
// "cat (pid 1234)", "minicom (pid 7), cat (pid 9)": for the messages.
std::string device_users_text(const std::vector<DeviceUser>& users);
