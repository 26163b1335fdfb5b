// xstart: how long a program takes to show its window under X, and how much
// memory it holds then.
//
//   xstart WIDTH HEIGHT PROGRAM [ARGS...]
//
// Watches the root window for the program's first top-level window to be
// mapped, then for the first drawing in it or in windows inside it (the
// DAMAGE extension), sizes it to WIDTH x HEIGHT, waits a second and reads
// the program's resident memory. Prints one line: map_ms=... drawn_ms=...
// rss_kb=... cpu_map_ms=..., times from just before the exec; cpu_map_ms
// is the processor time all the program's threads had taken when the map
// was seen (schedstat): the start's own work, without its waits for the X
// server or the disk. The program is ended afterwards.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/xwindow/proc_time.h"
#include "tools/demo/demo_launch.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(30);
constexpr auto kSettle = std::chrono::seconds(1);
// Top-level windows a program makes before its first is mapped (Qt makes a
// few it never maps), watched for drawing at most.
constexpr int kMostWatched = 16;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

long ResidentKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (f >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      f >> kb;
      return kb;
    }
    f.ignore(1 << 16, '\n');
  }
  return -1;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}   // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: xstart WIDTH HEIGHT PROGRAM [ARGS...]\n");
    return 2;
  }
  const auto width = static_cast<std::uint32_t>(std::atoi(argv[1]));
  const auto height = static_cast<std::uint32_t>(std::atoi(argv[2]));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "xstart: no X display\n");
    return 1;
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  Reply<xcb_damage_query_version_reply_t> dv(
      xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr), &std::free);
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  if (!dv || damage == nullptr || damage->present == 0) {
    std::fprintf(stderr, "xstart: the X server has no DAMAGE extension\n");
    return 1;
  }
  xcb_flush(c);

  const Clock::time_point t0 = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
    std::fprintf(stderr, "xstart: cannot start %s\n", argv[3]);
    return 1;
  }
  double mapMs = -1, drawnMs = -1, cpuMapMs = -1;
  xcb_window_t win = XCB_NONE;
  int watched = 0;   // top-level windows watched for drawing
  while ((mapMs < 0 || drawnMs < 0) && Clock::now() - t0 < kGiveUp) {
    xcb_generic_event_t* e = xcb_poll_for_event(c);
    if (e == nullptr) {
      if (xcb_connection_has_error(c) != 0) break;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    const int type = e->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY && win == XCB_NONE) {
      // Watched for drawing from its making: made on a window already
      // mapped, a damage object reports the whole window at once, drawn
      // or not, and the first drawing would read as the map's time.
      const auto* m = reinterpret_cast<xcb_create_notify_event_t*>(e);
      if (m->override_redirect == 0 && watched < kMostWatched) {
        ++watched;
        xcb_damage_create(c, xcb_generate_id(c), m->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(c);
      }
    } else if (type == XCB_MAP_NOTIFY && win == XCB_NONE) {
      const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
      if (m->override_redirect == 0) {
        mapMs = MsSince(t0);
        cpuMapMs = bench_x::ProcessorMs(pid);
        win = m->window;
      }
    } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY && drawnMs < 0 && win != XCB_NONE &&
               reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable == win) {
      drawnMs = MsSince(t0);
    }
    std::free(e);
  }
  long rss = -1;
  if (pid > 0 && win != XCB_NONE) {
    const std::uint32_t size[] = {width, height};
    xcb_configure_window(c, win, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(c);
    std::this_thread::sleep_for(kSettle);
    rss = ResidentKb(pid);
  }
  demo::program_stop(pid);
  xcb_disconnect(c);
  if (mapMs < 0 || drawnMs < 0 || rss < 0) {
    std::fprintf(stderr, "xstart: the program showed no window\n");
    return 1;
  }
  std::printf("map_ms=%.1f drawn_ms=%.1f rss_kb=%ld cpu_map_ms=%.1f\n", mapMs, drawnMs, rss,
              cpuMapMs);
  return 0;
}
