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

// Forks the holder. The child keeps only the pipe's write end, runs
// `hold(said, &len)`, which takes the device and puts what the parent is to
// hear in `said` (false: it could not), names itself, says it and waits to
// be ended. The parent gets what was said, "" when the child failed.
template <typename Hold>
std::string forkHolder(pid_t* pid, Hold hold) {
  int ready[2];
  if (pipe(ready) != 0) return {};
  *pid = fork();
  if (*pid < 0) {
    close(ready[0]);
    close(ready[1]);
    return {};
  }
  if (*pid == 0) {
    CloseAllBut(ready[1]);
    char said[kPathBytes];
    std::size_t len = 0;
    if (!hold(said, &len)) _exit(1);
    prctl(PR_SET_NAME, kHolderName, 0, 0, 0);
    if (write(ready[1], said, len) != static_cast<ssize_t>(len)) _exit(1);
    close(ready[1]);
    for (;;) pause();
  }
  close(ready[1]);
  char said[kPathBytes];
  std::size_t got = 0;
  ssize_t n = 0;
  while (got < sizeof said && (n = read(ready[0], said + got, sizeof said - got)) > 0) {
    got += static_cast<std::size_t>(n);
  }
  close(ready[0]);
  return std::string(said, got);
}

}   // namespace

bool DeviceHolder::Start(const std::string& path, bool lock) {
  const char* device = path.c_str();   // no allocation in the child
  return forkHolder(&pid_, [device, lock](char* said, std::size_t* len) {
           const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
           if (fd < 0 || (lock && flock(fd, LOCK_EX | LOCK_NB) != 0)) return false;
           said[0] = 'y';
           *len = 1;
           return true;
         }) == "y";
}

bool DeviceHolder::StartPtyHost(std::string* slave) {
  const std::string said = forkHolder(&pid_, [](char* path, std::size_t* len) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, path, kPathBytes) != 0) {
      return false;
    }
    if (open(path, O_RDWR | O_NOCTTY | O_NONBLOCK) < 0) return false;
    *len = strlen(path);
    return true;
  });
  if (said.empty()) return false;
  *slave = said;
  return true;
}

void DeviceHolder::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}
