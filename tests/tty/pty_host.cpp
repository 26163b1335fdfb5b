// The pseudo-terminal pair of the tests (POSIX openpt).
#include "tests/tty/pty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tty_test {

namespace {
// Open leaves the master non-blocking, so Write and Read do their waiting in poll, in slices of
// this many milliseconds, and Read gives the caller's idle callback a turn after a slice that
// brings no data. A descriptor of -1 means closed, which lets Open begin with Close and lets its
// failure paths and the destructor call Close at whatever stage they are.
constexpr int kPollSliceMs = 5;
}

PtyHost::~PtyHost() { Close(); }

bool PtyHost::Open() {
  Close();
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return false;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    Close();
    return false;
  }
  const char* name = ptsname(master_);
  if (name == nullptr) {
    Close();
    return false;
  }
  slavePath_ = name;
  slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) {
    Close();
    return false;
  }
  // Raw from the start, so nothing the host writes before the program sets
  // the line up is echoed or translated.
  termios tio{};
  tcgetattr(slave_, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave_, TCSANOW, &tio);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

// A full terminal buffer gives a short write or EAGAIN, and the loop then resumes at done. There
// is no deadline and no idle callback, so a large text needs a reader that runs on its own.
bool PtyHost::Write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, kPollSliceMs);
    } else {
      return false;
    }
  }
  return true;
}

std::string PtyHost::Read(std::size_t want, int timeoutMs, const std::function<void()>& idle) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, kPollSliceMs) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      // Data in hand skips idle. A read takes all that waits, so the result can exceed want: asked
      // for 1 with 10 bytes waiting, it returns 10.
      continue;
    }
    if (idle) idle();
  }
  return got;
}

void PtyHost::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyHost::Close() {
  CloseMaster();
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

}  // namespace tty_test
