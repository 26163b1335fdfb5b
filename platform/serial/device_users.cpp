// Finding the other programs that hold a device open, through /proc.
//
// A pseudo-terminal's own host (socat, a terminal emulator's test double)
// holds its slave open beside the master, so that the line does not hang up
// while no one else has it; it talks through the master and reads nothing
// from the slave. A process that holds the matching master (its descriptor's
// fdinfo names the terminal's index) is that host, not another user.
//
// The small /proc files are read with open and read, not a file stream: a
// stream's locale machinery alone brought a third of a megabyte of the C++
// library's code into memory on the look made at every port's opening.
#include "platform/serial/device_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char kProc[] = "/proc";
// The pseudo-terminal slaves' major numbers (UNIX98: 136 and the seven
// after, 256 terminals each), and the master multiplexer's device.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorCount = 8;
constexpr unsigned kPtySlaveMinors = 256;
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;
constexpr char kTtyIndexField[] = "tty-index:";
// fdinfo and comm are a few hundred bytes at most; more is not read.
constexpr std::size_t kProcFileMax = 4096;

// The start of a small /proc file (at most kProcFileMax bytes), empty when
// it cannot be read.
std::string readSmallFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[kProcFileMax];
  std::size_t got = 0;
  while (got < sizeof buf) {
    const ssize_t n = read(fd, buf + got, sizeof buf - got);
    if (n <= 0) break;   // the end, or an error: keep what came
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  text.assign(buf, got);
  return text;
}

// The pid a /proc entry names, or 0 for anything else.
pid_t pidOf(const char* entry) {
  if (entry[0] < '1' || entry[0] > '9') return 0;
  char* end = nullptr;
  const long v = std::strtol(entry, &end, 10);
  return *end == '\0' && v > 0 ? static_cast<pid_t>(v) : 0;
}

// The terminal index a master descriptor serves, -1 when fdinfo does not say.
long masterIndex(const std::string& fdinfo) {
  const std::string text = readSmallFile(fdinfo);
  // The field starts a line: "tty-index:\t3".
  constexpr std::size_t kFieldLength = sizeof kTtyIndexField - 1;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, kFieldLength, kTtyIndexField) == 0) {
      const char* p = text.c_str() + at + kFieldLength;
      while (*p == ' ' || *p == '\t') ++p;
      char* stop = nullptr;
      const long v = std::strtol(p, &stop, 10);
      return stop != p && v >= 0 ? v : -1;
    }
    const std::size_t eol = text.find('\n', at);
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  return -1;
}

// True when the process whose descriptors are in fdDir has `device` open,
// other than as the host of the pseudo-terminal it is (ptyIndex >= 0).
bool holdsDevice(const std::string& procDir, dev_t device, long ptyIndex) {
  const std::string fdDir = procDir + "/fd";
  DIR* d = opendir(fdDir.c_str());
  if (d == nullptr) return false;   // gone meanwhile, or another user's
  bool slave = false;
  bool master = false;
  for (;;) {
    const dirent* e = readdir(d);
    if (e == nullptr) break;
    if (e->d_name[0] == '.') continue;
    struct stat st {};
    // stat follows the descriptor's link to what it has open.
    if (stat((fdDir + "/" + e->d_name).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    if (st.st_rdev == device) slave = true;
    if (ptyIndex >= 0 && major(st.st_rdev) == kPtmxMajor && minor(st.st_rdev) == kPtmxMinor &&
        masterIndex(procDir + "/fdinfo/" + e->d_name) == ptyIndex) {
      master = true;
    }
    if (slave && ptyIndex < 0) break;
  }
  closedir(d);
  return slave && !master;
}

std::string commandName(pid_t pid) {
  std::string name = readSmallFile(std::string(kProc) + "/" + std::to_string(pid) + "/comm");
  name.resize(std::min(name.find('\n'), name.size()));   // the first line only
  return name.empty() ? std::string("a program") : name;
}

}   // namespace

std::vector<DeviceUser> device_users(dev_t device) {
  std::vector<DeviceUser> users;
  // Every open of the multiplexer makes a pseudo-terminal of its own:
  // other programs' masters are other devices, never rivals for ours.
  if (major(device) == kPtmxMajor && minor(device) == kPtmxMinor) return users;
  DIR* proc = opendir(kProc);
  if (proc == nullptr) return users;
  const pid_t self = getpid();
  const long ptyIndex = device_pty_index(device);
  for (;;) {
    const dirent* e = readdir(proc);
    if (e == nullptr) break;
    const pid_t pid = pidOf(e->d_name);
    if (pid == 0 || pid == self) continue;
    if (holdsDevice(std::string(kProc) + "/" + e->d_name, device, ptyIndex)) {
      users.push_back({pid, commandName(pid)});
    }
  }
  closedir(proc);
  std::sort(users.begin(), users.end(),
            [](const DeviceUser& a, const DeviceUser& b) { return a.pid < b.pid; });
  return users;
}

bool device_users_still_hold(const std::vector<DeviceUser>& users, dev_t device) {
  const long ptyIndex = device_pty_index(device);
  for (const DeviceUser& u : users) {
    if (holdsDevice(std::string(kProc) + "/" + std::to_string(u.pid), device, ptyIndex))
      return true;
  }
  return false;
}

long device_pty_index(dev_t device) {
  const unsigned m = major(device);
  if (m < kPtySlaveMajorFirst || m >= kPtySlaveMajorFirst + kPtySlaveMajorCount) return -1;
  return static_cast<long>((m - kPtySlaveMajorFirst) * kPtySlaveMinors + minor(device));
}

std::string device_users_text(const std::vector<DeviceUser>& users) {
  std::string text;
  for (const DeviceUser& u : users) {
    if (!text.empty()) text += ", ";
    text += u.name + " (pid " + std::to_string(u.pid) + ")";
  }
  return text;
}
