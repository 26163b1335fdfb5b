// A pseudo-terminal pair standing in for the host: the test writes what
// the host sends to the master side and reads what the program sends; the
// program opens the slave side as its serial port.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tty_test {

class PtyHost {
 public:
  PtyHost() = default;
  PtyHost(const PtyHost&) = delete;
  PtyHost& operator=(const PtyHost&) = delete;
  ~PtyHost();

  // Opens a fresh pair. The slave is put in raw mode and one descriptor of
  // it is kept, so the master stays readable while the program is not
  // connected. False when the system has no pseudo-terminals to give.
  bool Open();
  const std::string& SlavePath() const { return slavePath_; }
  bool IsOpen() const { return master_ >= 0; }
  // The master side, for a test's own writer thread (non-blocking).
  int MasterFd() const { return master_; }

  // Writes everything, as the host would.
  bool Write(std::string_view bytes);
  // Reads what waits on the master until `want` bytes came or `timeoutMs`
  // passed, calling `idle` between polls (to let the program run).
  std::string Read(std::size_t want, int timeoutMs, const std::function<void()>& idle);
  // The host goes away: the master closes, the slave hangs up.
  void CloseMaster();
  // Drops the kept slave descriptor too.
  void Close();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace tty_test
