// A disk that runs out of room, for one scope of a test: RLIMIT_FSIZE for
// this process, so that a write past `bytes` into any regular file fails
// with EFBIG ("File too large"), given back when the scope ends.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace tlrx_test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = signal(SIGXFSZ, SIG_IGN);   // the write fails instead of the process
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldSignal_ = SIG_DFL;
};

}   // namespace tlrx_test
