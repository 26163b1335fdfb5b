// The holder child: only system calls after fork, so the test's threads
// (Qt's) cannot leave it stuck on a lock.
#include "tests/link/holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Descriptors below this are closed in the child (the test holds few).
constexpr int kMaxFdToClose = 4096;
constexpr std::size_t kPathBytes = 128;

// Nothing of the test's own stays open in the child but `keep`: the pty
// masters the test holds would make the child those terminals' host.
void CloseAllBut(int keep) {
  for (int fd = 3; fd < kMaxFdToClose; ++fd) {
    if (fd != keep) close(fd);
  }
}

}  // namespace

bool DeviceHolder::Start(const std::string& path, bool lock) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    CloseAllBut(ready[1]);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || (lock && flock(fd, LOCK_EX | LOCK_NB) != 0)) _exit(1);
    prctl(PR_SET_NAME, kHolderName, 0, 0, 0);
    const char ok = 'y';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char got = 0;
  const bool ok = read(ready[0], &got, 1) == 1 && got == 'y';
  close(ready[0]);
  return ok;
}

bool DeviceHolder::StartPtyHost(std::string* slave) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    CloseAllBut(ready[1]);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    char path[kPathBytes];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, path, sizeof path) != 0) {
      _exit(1);
    }
    if (open(path, O_RDWR | O_NOCTTY | O_NONBLOCK) < 0) _exit(1);
    prctl(PR_SET_NAME, kHolderName, 0, 0, 0);
    const std::size_t len = strlen(path);
    if (write(ready[1], path, len) != static_cast<ssize_t>(len)) _exit(1);
    close(ready[1]);
    for (;;) pause();
  }
  close(ready[1]);
  char path[kPathBytes];
  std::size_t got = 0;
  ssize_t n = 0;
  while (got < sizeof path && (n = read(ready[0], path + got, sizeof path - got)) > 0) {
    got += static_cast<std::size_t>(n);
  }
  close(ready[0]);
  if (got == 0) return false;
  slave->assign(path, got);
  return true;
}

void DeviceHolder::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}
