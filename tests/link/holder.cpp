// The holder child: only system calls after fork, so the test's threads
// (Qt's) cannot leave it stuck on a lock.
#include "tests/link/holder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool DeviceHolder::Start(const std::string& path, bool lock) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    close(ready[0]);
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

void DeviceHolder::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}
