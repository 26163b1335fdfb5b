// Finding the other programs that hold a device open, through /proc.
#include "platform/device_users.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// Walks the numeric entries of /proc and compares what each process's descriptors point to with
// one device number, so a device opened under another path still matches. Processes that cannot be
// inspected are passed over silently, so an empty result does not prove the device is free. The
// list is a snapshot: a process may exit between being found and being named.
constexpr char kProc[] = "/proc";

// The pid a /proc entry names, or 0 for anything else.
pid_t PidOf(const char* entry) {
  // Also keeps out the leading blanks and signs strtol would accept; "12ab" passes here but fails
  // below, where end stops at 'a'.
  if (entry[0] < '1' || entry[0] > '9') return 0;
  char* end = nullptr;
  const long v = std::strtol(entry, &end, 10);
  return *end == '\0' && v > 0 ? static_cast<pid_t>(v) : 0;
}

bool HoldsDevice(const std::string& fdDir, dev_t device) {
  DIR* d = opendir(fdDir.c_str());
  if (d == nullptr) return false;   // gone meanwhile, or another user's
  bool found = false;
  while (!found) {
    const dirent* e = readdir(d);
    if (e == nullptr) break;
    if (e->d_name[0] == '.') continue;
    struct stat st{};
    // stat follows the descriptor's link to what it has open.
    found = stat((fdDir + "/" + e->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
            st.st_rdev == device;
  }
  closedir(d);
  return found;
}

std::string CommandName(pid_t pid) {
  std::ifstream f(std::string(kProc) + "/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(f, name);
  // The process may have exited since its descriptors were read, which leaves the name empty.
  return name.empty() ? std::string("a program") : name;
}

}  // namespace

std::vector<DeviceUser> device_users(dev_t device) {
  std::vector<DeviceUser> users;
  DIR* proc = opendir(kProc);
  if (proc == nullptr) return users;
  // The caller's own descriptors on the device must not count as another user.
  const pid_t self = getpid();
  for (;;) {
    const dirent* e = readdir(proc);
    if (e == nullptr) break;
    const pid_t pid = PidOf(e->d_name);
    if (pid == 0 || pid == self) continue;
    if (HoldsDevice(std::string(kProc) + "/" + e->d_name + "/fd", device)) {
      users.push_back({pid, CommandName(pid)});
    }
  }
  closedir(proc);
  // readdir promises no order; sorting by pid keeps the text stable.
  std::sort(users.begin(), users.end(),
            [](const DeviceUser& a, const DeviceUser& b) { return a.pid < b.pid; });
  return users;
}

// Two users give "cat (pid 81), sh (pid 90)"; none gives an empty string.
std::string device_users_text(const std::vector<DeviceUser>& users) {
  std::string text;
  for (const DeviceUser& u : users) {
    if (!text.empty()) text += ", ";
    text += u.name + " (pid " + std::to_string(u.pid) + ")";
  }
  return text;
}
