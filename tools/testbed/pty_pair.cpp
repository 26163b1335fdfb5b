// The pseudo-terminal pair of the demo host, the tests and the benchmarks
// (POSIX openpt).
#include "tools/testbed/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace demo {

namespace {

constexpr int kPollSliceMs = 5;   // a waiting Write or Read looks again this often

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Raw from the start, so nothing the host writes before the port sets the
// line up is echoed or translated.
bool setRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);
  tio.c_cflag |= CLOCAL | CREAD;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}   // namespace

PtyPair::~PtyPair() { Close(); }

bool PtyPair::Open(PtySlave setup, std::string* err) {
  Close();
  const auto fail = [&](const char* what) {
    if (err != nullptr) *err = errnoText(what);
    Close();
    return false;
  };
  master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return fail("posix_openpt");
  if (grantpt(master) != 0 || unlockpt(master) != 0) return fail("grantpt/unlockpt");
  const char* name = ptsname(master);
  if (name == nullptr) return fail("ptsname");
  slave = name;
  if (setup == PtySlave::Untouched) return true;

  // The line settings live with the pair, so they stay while the slave is
  // closed.
  const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail("open slave");
  if (!setRaw(fd)) {
    const std::string text = errnoText("raw mode on the slave");
    ::close(fd);
    if (err != nullptr) *err = text;
    Close();
    return false;
  }
  if (setup == PtySlave::RawHeld) {
    heldSlave_ = fd;
  } else {
    ::close(fd);
  }
  return true;
}

bool PtyPair::Write(std::string_view bytes) {
  if (master < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{master, POLLOUT, 0};
      ::poll(&p, 1, kPollSliceMs);
    } else {
      return false;
    }
  }
  return true;
}

std::string PtyPair::Read(std::size_t want, int timeoutMs, const std::function<void()>& idle) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, kPollSliceMs) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (idle) idle();
  }
  return got;
}

bool PtyPair::SlaveOpen() const {
  if (master < 0) return false;
  pollfd p{master, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void PtyPair::CloseMaster() {
  if (master >= 0) ::close(master);
  master = -1;
}

void PtyPair::Close() {
  CloseMaster();
  if (heldSlave_ >= 0) ::close(heldSlave_);
  heldSlave_ = -1;
}

}   // namespace demo
