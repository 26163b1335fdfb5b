// The port device chosen for the run (see port_override.h).
#include "platform/port_override.h"

#include <unistd.h>

#include <climits>

#include "platform/base/reset.h"
#include "platform/comm.h"
#include "platform/serial/net/comm_net.h"

namespace {

// The two change together and hold one override at a time: setting another port replaces it.
int g_number = 0;       // 0: no port overridden
std::string g_device;   // absolute path, or a network port's address

// A relative path is joined to the current directory now, so a later chdir cannot change the
// device: in /tmp, "tty1" becomes "/tmp/tty1". If getcwd fails, it stays relative.
std::string absolute(const std::string& path) {
  if (path[0] == '/' || comm_net_device_ops_for(path.c_str()) != nullptr) return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

}   // namespace

bool SetPortDeviceForRun(int number, const std::string& device) {
  static bool resetHookAdded = false;
  if (!resetHookAdded) {
    platform_add_reset_hook(ClearPortDevicesForRun);
    resetHookAdded = true;
  }
  // A refused call leaves an earlier override in place.
  if (number < 1 || number > kCommMaxPortNumber || device.empty()) return false;
  g_number = number;
  g_device = absolute(device);
  return true;
}

std::string PortDeviceForRun(int number) {
  // An empty result means this number has no override.
  return number != 0 && number == g_number ? g_device : std::string();
}

void ClearPortDevicesForRun() {
  g_number = 0;
  g_device.clear();
}
