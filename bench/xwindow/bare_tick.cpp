// The floor under every floor: a process with no toolkit and no window that
// only sleeps in poll() for the program's frame interval, again and again.
// What it costs is this machine's own price of a wake-up a frame (the
// kernel putting a thread to sleep and waking it, and the caches it finds
// cold), which no program that shows every frame can go below.
//
// With --pages N it also reads one byte of each of N pages of its own
// memory at every wake-up (in huge pages with --huge, where the system
// grants them): what a wake-up costs for each page it touches, which is
// what a larger program's wake-ups pay for their spread-out code and data.
//
//   xwindow_bare_tick [--pages N [--huge]] [--wakes N]
// Runs until killed; with --wakes it stops after N wake-ups and prints its
// processor time a wake-up in microseconds.
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/frame_clock.h"

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr long kMostPages = 1 << 20;   // 4 GiB

double processorSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

int usage() {
  std::fprintf(stderr, "usage: xwindow_bare_tick [--pages N [--huge]] [--wakes N]\n");
  return 2;
}

}   // namespace

int main(int argc, char** argv) {
  long pages = 0;
  long wakes = -1;
  bool huge = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--huge") == 0) {
      huge = true;
    } else if ((std::strcmp(argv[i], "--pages") == 0 || std::strcmp(argv[i], "--wakes") == 0) &&
               i + 1 < argc) {
      const bool forPages = std::strcmp(argv[i], "--pages") == 0;
      char* end = nullptr;
      const long n = std::strtol(argv[i + 1], &end, 10);
      if (end == argv[i + 1] || *end != '\0' || n < (forPages ? 0 : 1) || n > kMostPages)
        return usage();
      (forPages ? pages : wakes) = n;
      ++i;
    } else {
      return usage();
    }
  }
  const std::size_t bytes = static_cast<std::size_t>(pages) * kPage;
  volatile unsigned char* memory = nullptr;
  if (bytes > 0) {
    // Room to start on a huge page's boundary, so that --huge covers it all.
    void* block = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
      std::perror("xwindow_bare_tick: mmap");
      return 1;
    }
    auto* start = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) &
        ~(std::uintptr_t{kHugePage} - 1));
    if (huge) madvise(start, bytes, MADV_HUGEPAGE);
    std::memset(start, 1, bytes);
    memory = start;
  }
  const double before = processorSeconds();
  unsigned sum = 0;
  for (long n = 0; wakes < 0 || n < wakes; ++n) {
    poll(nullptr, 0, kPlatformFrameMs);
    for (std::size_t at = 0; at < bytes; at += kPage) sum += memory[at];
  }
  std::printf("%.1f us a wake-up (%u)\n",
              (processorSeconds() - before) / static_cast<double>(wakes) * 1e6, sum & 1);
  return 0;
}
