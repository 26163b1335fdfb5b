// xwindow_latency: what the operator sees of the program in a real X window, timed
// from outside, with this tool playing the host on a pseudo-terminal.
//
//   xwindow_latency PROGRAM [--size WxH] [--panel shown|hidden] [--samples N]
//                    [--rate BYTES_A_SECOND] [--resizes N] [--drags N]
//
// latency  from the moment a line's last byte is written to the pty to the
//          moment its pixels are in the window on the X server: a probe
//          line inverts a box in the LCD's top-right corner, and the tool
//          reads one pixel of that box at every DAMAGE report until it
//          turns. First with nothing else arriving ("idle"), then with a
//          filler keeping the line busy at --rate bytes a second elsewhere
//          on the LCD ("load"). Probes go out at random moments, so they
//          fall anywhere in the program's display frame.
// resize   from a size request to the last drawing of the picture at the
//          new size (the last DAMAGE report before a quiet spell), the
//          window switched between --size and a size 7/8 of it.
// drag     a drag of the window's corner: size requests one display frame
//          apart, from --size to 7/8 of it in 30 steps, or back; from the
//          last request to the last drawing (how far the picture is behind
//          the hand when it stops), and the program's processor time (all
//          its threads) and the drawings of a quarter of the window or more
//          (the LCD shown whole at a new size) per step.
//
// Prints lines like
//   latency idle n=200 p50_ms=1.2 p99_ms=3.4 max_ms=5.0 lost=0
//   resize n=20 p50_ms=12.0 p99_ms=20.0 max_ms=20.0 lost=0
//   drag n=10 p50_ms=30.0 p99_ms=40.0 max_ms=40.0 lost=0 cpu_ms_per_step=8.0 drawn_per_step=1.5
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/xwindow/proc_time.h"
#include "tools/demo/demo_launch.h"
#include "tools/demo/demo_lines.h"
#include "tools/testbed/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
using demo::Box;
using demo::Pt;

constexpr auto kGiveUp = std::chrono::seconds(30);   // for the window to appear
constexpr int kSettleMs = 1500;                      // start-up, first picture, a resize
constexpr int kProbeTimeoutMs = 2000;                // a probe not seen by then is lost
constexpr int kQuietMs = 250;                        // no drawing this long: a resize is done
constexpr int kGapMinMs = 40, kGapMaxMs = 90;        // between probes
constexpr int kClearEveryBytes = 7000;               // within the program's 10000-byte display list
constexpr int kDragSteps = 30;
constexpr auto kFrame = std::chrono::microseconds(
    16667);   // a drag's steps, as a pointer moves them

// The probe's box, and the filler's area to its left and below it.
constexpr Box kProbe{272, 192, 320, 240};
constexpr int kFillerH1 = 240;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Options {
  std::string program;
  int width = 640, height = 480;
  bool panel = false;
  int samples = 200;
  long rate = 3840;
  int resizes = 20;
  int drags = 0;
};

struct X {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_window_t win = XCB_NONE;
  xcb_damage_damage_t damage = 0;
  std::uint8_t damageEvent = 0;
  // Drawings of at least this many pixels at once are counted: a picture
  // shown whole at a new size.
  long wholeArea = 0;
  int wholeDrawings = 0;
};

// Waits up to ms for a DAMAGE report; true when one came. Other events
// are dropped.
bool WaitDamage(X& x, int ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  bool damaged = false;
  for (;;) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x.c)) {
      if ((e->response_type & 0x7f) == x.damageEvent) {
        damaged = true;
        const xcb_rectangle_t& a = reinterpret_cast<xcb_damage_notify_event_t*>(e)->area;
        if (x.wholeArea > 0 && long{a.width} * a.height >= x.wholeArea) ++x.wholeDrawings;
      }
      std::free(e);
    }
    const int left = static_cast<int>(std::ceil(MsBetween(Clock::now(), end)));
    if (damaged || left <= 0 || xcb_connection_has_error(x.c) != 0) return damaged;
    pollfd pfd{xcb_get_file_descriptor(x.c), POLLIN, 0};
    poll(&pfd, 1, left);
  }
}

void SubtractDamage(X& x) {
  xcb_damage_subtract(x.c, x.damage, XCB_NONE, XCB_NONE);
  xcb_flush(x.c);
}

// The window's pixels in the rectangle, as 32-bit values; empty on failure.
std::vector<std::uint32_t> Pixels(X& x, int px, int py, int w, int h) {
  Reply<xcb_get_image_reply_t> r(
      xcb_get_image_reply(
          x.c,
          xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.win, static_cast<std::int16_t>(px),
                        static_cast<std::int16_t>(py), static_cast<std::uint16_t>(w),
                        static_cast<std::uint16_t>(h), ~0u),
          nullptr),
      &std::free);
  if (!r) return {};
  const int len = xcb_get_image_data_length(r.get());
  if (len < w * h * 4) return {};
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  std::memcpy(out.data(), xcb_get_image_data(r.get()), out.size() * 4);
  return out;
}

void Resize(X& x, int w, int h) {
  const std::uint32_t size[] = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  xcb_configure_window(x.c, x.win, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(x.c);
}

// Lets the program draw until nothing arrives for quietMs (at most maxMs).
void Settle(X& x, int quietMs, int maxMs) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(maxMs);
  while (Clock::now() < end && WaitDamage(x, quietMs)) SubtractDamage(x);
}

struct Stats {
  std::vector<double> ms;
  int lost = 0;
  void Add(double sample) {
    if (sample < 0) {
      ++lost;
    } else {
      ms.push_back(sample);
    }
  }
  void Print(const char* label, const std::string& more = "") const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
      if (v.empty()) return std::nan("");
      return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
    };
    std::printf("%s n=%zu p50_ms=%.2f p99_ms=%.2f max_ms=%.2f lost=%d%s\n", label, v.size(),
                at(0.5), at(0.99), v.empty() ? std::nan("") : v.back(), lost, more.c_str());
    std::fflush(stdout);
  }
};

// The host's side: the probe, the filler at a byte rate, and clears that
// keep the display list from wrapping.
class Host {
 public:
  Host(demo::PtyPair& pty, long rate) : pty_(pty), rate_(rate) {}

  bool Picture() {
    sinceClear_ = 0;
    return Send(demo::line_clear());
  }
  bool Probe() { return Send(demo::line_invert(kProbe)); }

  // Sends filler lines while the rate allows; the time until the next one.
  int Fill(Clock::time_point now) {
    if (rate_ <= 0) return 1000;
    const double due = MsBetween(start_, now) * static_cast<double>(rate_) / 1000.0;
    while (static_cast<double>(sent_) < due) {
      if (!Send(NextFiller())) return 1000;
    }
    return std::max(1, static_cast<int>((static_cast<double>(sent_) - due) * 1000.0 /
                                        static_cast<double>(rate_)));
  }
  void StartFiller() {
    start_ = Clock::now();
    sent_ = 0;
  }
  bool ClearDue() const { return sinceClear_ > kClearEveryBytes; }

 private:
  bool Send(const std::string& line) {
    sent_ += static_cast<long>(line.size());
    sinceClear_ += demo::record_bytes(line);
    return pty_.Write(line);
  }
  // Inverted boxes and zigzags, left of and below the probe.
  std::string NextFiller() {
    ++n_;
    if (n_ % 3 == 0) {
      const int h = static_cast<int>(n_ * 7 % (kFillerH1 - 20));
      const int v = static_cast<int>(n_ * 11 % (kProbe.v0 - 20));
      return demo::line_invert(Box{h, v, h + 20, v + 20});
    }
    Pt pts[8];
    for (int i = 0; i < 8; ++i) {
      pts[i].h = static_cast<int>((n_ * 13 + static_cast<long>(i) * 29) % kFillerH1);
      pts[i].v = static_cast<int>((n_ * 17 + static_cast<long>(i) * 23) % kProbe.v0);
    }
    return demo::line_polyline(pts, 8);
  }

  demo::PtyPair& pty_;
  long rate_;
  long n_ = 0;
  long sent_ = 0;
  int sinceClear_ = 0;
  Clock::time_point start_ = Clock::now();
};

// One probe: the time from its write to its pixel turning, or -1.
double TimeProbe(X& x, Host& host, int px, int py) {
  std::vector<std::uint32_t> before = Pixels(x, px, py, 1, 1);
  if (before.empty()) return -1;
  SubtractDamage(x);
  if (!host.Probe()) return -1;
  const Clock::time_point t0 = Clock::now();
  while (MsBetween(t0, Clock::now()) < kProbeTimeoutMs) {
    const int next = host.Fill(Clock::now());
    if (!WaitDamage(x, std::min(next, 2))) continue;
    SubtractDamage(x);
    std::vector<std::uint32_t> now = Pixels(x, px, py, 1, 1);
    if (!now.empty() && now[0] != before[0]) return MsBetween(t0, Clock::now());
  }
  return -1;
}

// Runs the filler for ms while waiting for nothing in particular.
void FillFor(X& x, Host& host, int ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    const int next = host.Fill(Clock::now());
    const int left = static_cast<int>(MsBetween(Clock::now(), end)) + 1;
    if (WaitDamage(x, std::min(next, left))) SubtractDamage(x);
  }
}

// From now to the last drawing before a quiet spell, ms; -1 when nothing
// was drawn.
double UntilLastDrawing(X& x) {
  const Clock::time_point t0 = Clock::now();
  Clock::time_point last = t0;
  bool any = false;
  while (WaitDamage(x, kQuietMs)) {
    last = Clock::now();
    any = true;
    SubtractDamage(x);
    if (MsBetween(t0, last) > kProbeTimeoutMs) break;
  }
  return any ? MsBetween(t0, last) : -1;
}

// Takes the events that come until `until`.
void DrainUntil(X& x, Clock::time_point until) {
  for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
    if (WaitDamage(x, static_cast<int>(std::ceil(MsBetween(now, until))))) SubtractDamage(x);
  }
}

// Drags the window's corner from --size to 7/8 of it and back, in turns.
void Drags(X& x, const Options& o, pid_t pid) {
  Stats st;
  double cpuMs = 0;
  // A quarter of the smallest size's area: the LCD's picture shown whole
  // (with the panel shown too), not a line's.
  x.wholeArea = long{o.width} * 7 / 8 * (long{o.height} * 7 / 8) / 4;
  x.wholeDrawings = 0;
  for (int d = 0; d < o.drags; ++d) {
    Settle(x, 100, 1000);
    const double cpu0 = bench_x::ProcessorMs(pid);
    const bool shrinking = d % 2 == 0;
    Clock::time_point step = Clock::now();
    for (int k = 1; k <= kDragSteps; ++k) {
      const int part = shrinking ? k : kDragSteps - k;   // eighths of the way, out of kDragSteps
      Resize(x, o.width - o.width * part / (8 * kDragSteps),
             o.height - o.height * part / (8 * kDragSteps));
      step += kFrame;
      if (k < kDragSteps) DrainUntil(x, step);
    }
    st.Add(UntilLastDrawing(x));
    cpuMs += bench_x::ProcessorMs(pid) - cpu0;
  }
  char more[96];
  std::snprintf(more, sizeof more, " cpu_ms_per_step=%.2f drawn_per_step=%.2f",
                cpuMs / (o.drags * kDragSteps),
                static_cast<double>(x.wholeDrawings) / (o.drags * kDragSteps));
  x.wholeArea = 0;
  st.Print("drag", more);
}

bool Parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.program = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--size") {
      if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 100 || o.height < 100 ||
          o.width > 8000 || o.height > 8000)
        return false;
    } else if (a == "--panel") {
      o.panel = std::strcmp(v, "shown") == 0;
    } else if (a == "--samples") {
      o.samples = std::clamp(std::atoi(v), 1, 100000);
    } else if (a == "--rate") {
      o.rate = std::clamp(std::atol(v), 0L, 1000000L);
    } else if (a == "--resizes") {
      o.resizes = std::clamp(std::atoi(v), 0, 10000);
    } else if (a == "--drags") {
      o.drags = std::clamp(std::atoi(v), 0, 10000);
    } else {
      return false;
    }
  }
  return (argc % 2) == 0;
}

bool ConnectX(X& x) {
  x.c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x.c) != 0) return false;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
  x.root = screen->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x.c, x.root, XCB_CW_EVENT_MASK, &mask);
  Reply<xcb_damage_query_version_reply_t> dv(
      xcb_damage_query_version_reply(x.c, xcb_damage_query_version(x.c, 1, 1), nullptr),
      &std::free);
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(x.c, &xcb_damage_id);
  if (!dv || ext == nullptr || ext->present == 0) return false;
  x.damageEvent = static_cast<std::uint8_t>(ext->first_event + XCB_DAMAGE_NOTIFY);
  xcb_flush(x.c);
  return true;
}

bool WaitWindow(X& x, pid_t pid) {
  const Clock::time_point t0 = Clock::now();
  while (Clock::now() - t0 < kGiveUp) {
    xcb_generic_event_t* e = xcb_poll_for_event(x.c);
    if (e == nullptr) {
      int status = 0;
      if (xcb_connection_has_error(x.c) != 0 || waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
        reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect == 0) {
      x.win = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
      std::free(e);
      x.damage = xcb_generate_id(x.c);
      xcb_damage_create(x.c, x.damage, x.win, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
      xcb_flush(x.c);
      return true;
    }
    std::free(e);
  }
  return false;
}

// Finds the probe's box in the window: the pixels that one probe turns.
// Its centre, or false.
bool LocateProbe(X& x, Host& host, const Options& o, int& px, int& py) {
  const std::vector<std::uint32_t> a = Pixels(x, 0, 0, o.width, o.height);
  if (a.empty() || !host.Probe()) return false;
  Settle(x, kQuietMs, kSettleMs);
  const std::vector<std::uint32_t> b = Pixels(x, 0, 0, o.width, o.height);
  if (b.size() != a.size()) return false;
  int x0 = o.width, y0 = o.height, x1 = -1, y1 = -1;
  for (int yy = 0; yy < o.height; ++yy) {
    for (int xx = 0; xx < o.width; ++xx) {
      const std::size_t i = static_cast<std::size_t>(yy) * static_cast<std::size_t>(o.width) +
                            static_cast<std::size_t>(xx);
      if (a[i] == b[i]) continue;
      x0 = std::min(x0, xx);
      y0 = std::min(y0, yy);
      x1 = std::max(x1, xx);
      y1 = std::max(y1, yy);
    }
  }
  if (x1 < 0) return false;
  px = (x0 + x1) / 2;
  py = (y0 + y1) / 2;
  return true;
}

void WritePanelSetting(const std::string& windir, bool panel) {
  std::ofstream f(windir + "/TLRX.INI", std::ios::trunc);
  f << "[Brenmark Tellurix]\nPort=" << demo::kDemoPort << "\nShowButtons=" << (panel ? 1 : 0)
    << "\n";
}

int Run(const Options& o) {
  X x;
  if (!ConnectX(x)) {
    std::fprintf(stderr, "xwindow_latency: no X display with the DAMAGE extension\n");
    return 1;
  }
  demo::PtyPair pty;
  std::string err;
  if (!pty.Open(demo::PtySlave::RawHeld, &err)) {
    std::fprintf(stderr, "xwindow_latency: %s\n", err.c_str());
    return 1;
  }
  const std::string windir = demo::windir_create(pty.slave, err);
  if (windir.empty()) {
    std::fprintf(stderr, "xwindow_latency: %s\n", err.c_str());
    return 1;
  }
  WritePanelSetting(windir, o.panel);
  const pid_t pid = demo::program_start(o.program, windir, err);
  if (pid < 0) {
    std::fprintf(stderr, "xwindow_latency: %s\n", err.c_str());
    demo::windir_remove(windir);
    return 1;
  }
  int rc = 1;
  Host host(pty, o.rate);
  int px = 0, py = 0;
  if (!WaitWindow(x, pid)) {
    std::fprintf(stderr, "xwindow_latency: the program showed no window\n");
  } else {
    Resize(x, o.width, o.height);
    Settle(x, kQuietMs, kSettleMs);
    host.Picture();
    Settle(x, kQuietMs, kSettleMs);
    if (!LocateProbe(x, host, o, px, py)) {
      std::fprintf(stderr, "xwindow_latency: the probe drew nothing\n");
    } else {
      rc = 0;
    }
  }
  if (rc == 0) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> gap(kGapMinMs, kGapMaxMs);
    for (int pass = 0; pass < 2; ++pass) {
      const bool loaded = pass == 1;
      Host idle(pty, 0);
      Host& use = loaded ? host : idle;
      if (loaded) use.StartFiller();
      Stats st;
      for (int i = 0; i < o.samples; ++i) {
        FillFor(x, use, gap(rng));
        if (use.ClearDue()) {
          // The clear wipes the probe's box too; let it be drawn first.
          use.Picture();
          FillFor(x, use, 150);
        }
        st.Add(TimeProbe(x, use, px, py));
      }
      st.Print(loaded ? "latency load" : "latency idle");
    }
    Stats rs;
    for (int i = 0; i < o.resizes; ++i) {
      const bool small = i % 2 == 0;
      const int w = small ? o.width * 7 / 8 : o.width, hgt = small ? o.height * 7 / 8 : o.height;
      Settle(x, 100, 1000);
      Resize(x, w, hgt);
      rs.Add(UntilLastDrawing(x));
    }
    if (o.resizes > 0) rs.Print("resize");
    if (o.drags > 0) Drags(x, o, pid);
  }
  demo::program_stop(pid);
  demo::windir_remove(windir);
  xcb_disconnect(x.c);
  return rc;
}

}   // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(
        stderr,
        "usage: xwindow_latency PROGRAM [--size WxH] [--panel shown|hidden] [--samples N]\n"
        "                [--rate BYTES_A_SECOND] [--resizes N] [--drags N]\n");
    return 2;
  }
  return Run(o);
}
