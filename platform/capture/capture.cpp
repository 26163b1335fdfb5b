// The session capture's file (see capture.h).
#include "platform/capture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "platform/capture_format.h"
#include "platform/escaped.h"

namespace {

using Clock = std::chrono::steady_clock;

FILE* g_file = nullptr;
std::string g_path;
Clock::time_point g_start;

void fail(const char* what) {
  std::fprintf(stderr, "tellurix: cannot capture to %s: %s\n", platform_escaped(g_path).c_str(),
               what);
}

void writeLine(const std::string& line) {
  if (g_file == nullptr) return;
  if (std::fputs(line.c_str(), g_file) < 0 || std::fflush(g_file) != 0) {
    fail(std::strerror(errno));
    std::fclose(g_file);
    g_file = nullptr;
  }
}

void put(platform_capture::Kind kind, std::string bytes, int errorWord = 0) {
  if (g_file == nullptr) return;
  platform_capture::Record r;
  r.ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_start).count());
  r.kind = kind;
  r.bytes = std::move(bytes);
  r.errorWord = errorWord;
  writeLine(platform_capture::FormatRecord(r));
}

}   // namespace

bool CaptureStart(const std::string& path) {
  CaptureStop();
  // A capture may go into a pipe (--capture /dev/stdout | grep rx): when
  // its reader goes away, the write fails and the capture ends, where the
  // signal would have ended the program.
  std::signal(SIGPIPE, SIG_IGN);
  g_path = path;
  // Opened without waiting: a FIFO nobody reads would hold the open, and
  // the program's start with it, for ever. With no reader the open fails
  // at once (ENXIO) and the program runs without capturing; once open, the
  // capture's writes wait as any file's do.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    fail(errno == ENXIO ? "nothing reads from that pipe" : std::strerror(errno));
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (g_file = fdopen(fd, "w")) == nullptr) {
    fail(std::strerror(errno));
    close(fd);
    return false;
  }
  g_start = Clock::now();
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) != nullptr)
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
  writeLine(std::string(platform_capture::kHeader) + "\n# started " + when + "\n");
  return g_file != nullptr;
}

void CaptureStop() {
  if (g_file != nullptr) std::fclose(g_file);
  g_file = nullptr;
}

bool CaptureRunning() { return g_file != nullptr; }

void CaptureReceived(const void* bytes, std::size_t n) {
  if (g_file == nullptr || n == 0) return;
  put(platform_capture::Kind::Received, std::string(static_cast<const char*>(bytes), n));
}

void CaptureSent(const void* bytes, std::size_t n) {
  if (g_file == nullptr || n == 0) return;
  put(platform_capture::Kind::Sent, std::string(static_cast<const char*>(bytes), n));
}

void CaptureOpened(const std::string& device) { put(platform_capture::Kind::Open, device); }
void CaptureClosed() { put(platform_capture::Kind::Close, std::string()); }
void CaptureError(int errorWord) { put(platform_capture::Kind::Error, std::string(), errorWord); }
