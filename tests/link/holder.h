// Another program holding a device: a child process that opens it (and
// locks it, if asked), or that is a pseudo-terminal's host, names itself
// kHolderName and waits to be ended.
#pragma once

#include <sys/types.h>

#include <string>

inline constexpr char kHolderName[] = "tlrx-holder";

class DeviceHolder {
 public:
  DeviceHolder() = default;
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;
  ~DeviceHolder() { Stop(); }

  // True once the child has the device open (and locked).
  bool Start(const std::string& path, bool lock);
  // A child that makes a pseudo-terminal of its own and holds its master
  // and its slave, as socat does; true with the slave's path once it has.
  bool StartPtyHost(std::string* slave);
  void Stop();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};
