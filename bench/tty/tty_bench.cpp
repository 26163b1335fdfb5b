// The program on a pseudo-terminal, with a host thread writing element
// lines to the master side while the main thread runs the program's queue.
//
//   BM_LineLatency   time from writing a line's CR to the end of the paint
//                    that draws it, as percentiles of a 16.7 ms frame; the
//                    second argument is the port: 0 the pty itself, 1 and 2
//                    the pty behind a real ser2net on loopback, reached as
//                    "tcp:" and "rfc2217:"
//   BM_Burst1MB      1 MB of element lines written unpaced: every record
//                    appended and replayed, time against the 38400-baud line
//   BM_LineRateCpu   main-thread processor time while the host sends at the
//                    line rate (3840 B/s), as a share of one core, by client
//                    width (4:3)
//   BM_IdleCpu       the same with the line idle, and after the device vanished
//   BM_PanelLampsCpu BM_LineRateCpu at 1280 with every lamp set flashing
//                    first, the panel hidden (0) and shown (1): what the
//                    panel's flashing and drawing add, side by side
//   BM_Reattach      a device behind a link pulled and plugged back: processor
//                    share while the port waits for it, and the time from the
//                    link's return to the port being back and to the next
//                    element painted, in frames
//   BM_NetReconnect  ser2net stopped and started again on the same port, away
//                    a different time each round (argument 1: "tcp:", 2:
//                    "rfc2217:"): the time from its listening again to the
//                    port back and to the next element painted, as a share
//                    of the wait between tries the port was in when the
//                    server came back, and the waits it went through
//   BM_CaptureAtLineRate  the session capture's own processor time for ten
//                    seconds of the line rate's traffic (one record a line,
//                    flushed to a real file), as a share of one core
//   BM_LineRateCpuCaptured  BM_LineRateCpu at 1280 with the capture on, to
//                    set beside BM_LineRateCpu/1280 of the same run
//   BM_InputUnderFlood  the host sends clear elements back to back as fast as
//                    the pty takes them; keys, clicks and a menu command
//                    arrive as the desktop's input would, and each is timed
//                    from its arrival to the window procedure, then Shift+PgDn
//                    to the port closed; the goal is 100 ms
//
// The receive path's observer times the line collector's return (its paint
// is done by then); the display list's record counts say what was appended
// and replayed. The link status's observer times the serial port's report
// that its device is back.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "input/input_file.h"
#include "platform/capture.h"
#include "platform/platform.h"
#include "platform/serial/link_status.h"
#include "platform/testing/testing.h"
#include "resources/resource_ids.h"
#include "tests/tty/host_lines.h"
#include "tools/testbed/pty_pair.h"
#include "tools/testbed/ser2net_server.h"
#include "tty/tty.h"
#include "windraw/panel.h"
#include "windraw/panel_state.h"
#include "windraw/panel_table.h"

using Clock = std::chrono::steady_clock;

// Arrivals at the main window's procedure, for BM_InputUnderFlood: the
// message it waits for and when it came.
std::atomic<UINT> g_awaited{0};
std::atomic<WPARAM> g_awaitedParam{0};
std::atomic<bool> g_arrived{false};
Clock::time_point g_arrival;

// Installed on the platform's deliveries for the main window (hWnd).
void WatchArrivals(HWND hWnd) {
  tlrx_test::ObserveDeliveries([hWnd](const tlrx_test::Delivered& d) {
    if (d.hwnd != hWnd || g_arrived || d.message != g_awaited) return;
    if (d.message == WM_COMMAND && d.wParam != g_awaitedParam) return;
    g_arrival = Clock::now();
    g_arrived = true;
  });
}

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kLineRateBytesPerSec = 3840.0;   // 38400 baud, 10 bits a byte
constexpr HINSTANCE kInstance = 1;

// Paint completions: the time each block's collector call returned and the
// number of line ends it held.
std::mutex g_mutex;
std::vector<std::pair<Clock::time_point, int>> g_blocks;
Clock::time_point g_backAt;   // the last "device is back" report (main thread)

void LinkStateChanged(LinkState state) {
  if (state == LinkState::Connected) g_backAt = Clock::now();
}

void BlockPainted(const unsigned char* block, int n, BOOL painted) {
  if (!painted) return;
  int ends = 0;
  for (int i = 0; block != nullptr && i < n; ++i) ends += block[i] == '\r' ? 1 : 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_blocks.emplace_back(Clock::now(), ends);
}

// Records appended and replayed since the last ResetCounters (main thread only).
long Appended() { return static_cast<long>(inputAppendedRecords); }
long Replayed() { return static_cast<long>(inputReplayedRecords); }

// One polyline element line, 25 characters with the CR; coordinates vary
// so every line draws somewhere new.
std::string PolylineLine(int i) {
  // (10, v) to (300, v) with v = 0..15 in one-byte integers: 4A 4v 69 4C 4v.
  char line[64];
  const int v = i % 16;
  std::snprintf(line, sizeof line, "$20 $4a $%02x $69 $4c $%02x \r", 0x40 + v, 0x40 + v);
  return line;
}

double CpuSeconds(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double ThreadClockSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The program started headless on a fresh pseudo-terminal.
// How the program reaches the pty: directly, or through ser2net.
enum class PortKind { Local, Tcp, Rfc2217, Link };   // Link: a symbolic link to the pty

struct Program {
  demo::PtyPair host;
  demo::Ser2netServer server;
  std::string windir;
  HWND hWnd = 0;

  std::string link;   // COM2's symbolic link to the slave (PortKind::Link)

  bool Start(int width = 1280, int height = 960, PortKind kind = PortKind::Local) {
    tlrx_test::ResetPlatform();
    char dir[] = "/tmp/tlrx-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    windir = dir;
    setenv("TLRX_WINDIR", dir, 1);
    if (!host.Open(demo::PtySlave::RawHeld)) return false;
    std::string port = host.slave;
    if (kind == PortKind::Tcp || kind == PortKind::Rfc2217) {
      std::string error;
      const auto form = kind == PortKind::Tcp ? demo::Ser2netForm::Raw : demo::Ser2netForm::Rfc2217;
      if (!server.Start(form, host.slave, &error)) return false;
      port = server.PortLine();
    }
    if (kind == PortKind::Link) {
      link = windir + "/com2";
      std::filesystem::create_symlink(host.slave, link);
      port = link;
    }
    std::ofstream(windir + "/WIN.INI") << "[ports]\r\nCOM2=" << port << "\r\n";
    resetInputFile();
    showButtons = 0;
    lpfnTTYBlockObserver = BlockPainted;
    InitApplication(kInstance);
    hWnd = InitInstance(kInstance, SW_SHOWNORMAL);
    tlrx_test::ResizeClient(hWnd, width, height);
    tlrx_test::PumpMessages();
    const NPTTYINFO np = GetTTYInfo(hWnd);
    return hWnd != 0 && np != nullptr && np->fConnected;
  }
  // Runs the program's queue until done() holds.
  template <typename Done>
  void RunUntil(Done done) {
    MSG msg{};
    while (!done()) {
      tlrx_test::PumpMessages();
      PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    }
  }
  ~Program() {
    if (hWnd && IsWindow(hWnd)) DestroyWindow(hWnd);
    tlrx_test::PumpMessages();
    tlrx_test::ResetPlatform();
    lpfnTTYBlockObserver = nullptr;
    server.Stop();
    host.Close();
    std::error_code ec;
    std::filesystem::remove_all(windir, ec);
  }
};

void ResetCounters() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_blocks.clear();
  inputAppendedRecords = 0;
  inputReplayedRecords = 0;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

void BM_LineLatency(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const auto kind = static_cast<PortKind>(state.range(1));
  constexpr const char* kKindNames[] = {"pty", "ser2net tcp:", "ser2net rfc2217:"};
  state.SetLabel(kKindNames[state.range(1)]);
  for (auto _ : state) {
    Program prog;
    if (!prog.Start(1280, 960, kind)) {
      state.SkipWithError(kind == PortKind::Local ? "no program" : "no program on ser2net");
      return;
    }
    ResetCounters();
    std::vector<Clock::time_point> written(static_cast<std::size_t>(lines));
    std::atomic<bool> hostDone{false};
    std::thread hostThread([&] {
      for (int i = 0; i < lines; ++i) {
        const std::string line = PolylineLine(i);
        prog.host.Write(line.substr(0, line.size() - 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        written[static_cast<std::size_t>(i)] = Clock::now();
        prog.host.Write("\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      hostDone = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    prog.RunUntil([&] {
      std::lock_guard<std::mutex> lock(g_mutex);
      long ends = 0;
      for (const auto& b : g_blocks) ends += b.second;
      return (hostDone && ends >= lines) || Clock::now() > deadline;
    });
    hostThread.join();

    // The i-th CR is painted by the block that holds it.
    std::vector<double> ms;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      int seen = 0;
      for (const auto& b : g_blocks) {
        for (int k = 0; k < b.second && seen < lines; ++k, ++seen)
          ms.push_back(std::chrono::duration<double, std::milli>(
                           b.first - written[static_cast<std::size_t>(seen)])
                           .count());
      }
    }
    state.counters["lines"] = static_cast<double>(ms.size());
    state.counters["p50_frames"] = Percentile(ms, 0.50) / kFrameMs;
    state.counters["p90_frames"] = Percentile(ms, 0.90) / kFrameMs;
    state.counters["p99_frames"] = Percentile(ms, 0.99) / kFrameMs;
    state.counters["max_frames"] = Percentile(ms, 1.0) / kFrameMs;
  }
}
BENCHMARK(BM_LineLatency)
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({300, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Burst1MB(benchmark::State& state) {
  constexpr std::size_t kBytes = 1u << 20;
  for (auto _ : state) {
    Program prog;
    if (!prog.Start()) {
      state.SkipWithError("no program");
      return;
    }
    std::string burst;
    long lines = 0;
    while (burst.size() + 40 < kBytes) burst += PolylineLine(static_cast<int>(lines++));
    ResetCounters();
    std::atomic<bool> hostDone{false};
    const auto t0 = Clock::now();
    std::thread hostThread([&] {
      prog.host.Write(burst);
      hostDone = true;
    });
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    prog.RunUntil([&] { return (hostDone && Replayed() >= lines) || Clock::now() > deadline; });
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    hostThread.join();
    state.SetIterationTime(secs);
    state.counters["bytes"] = static_cast<double>(burst.size());
    state.counters["lines_sent"] = static_cast<double>(lines);
    state.counters["appended"] = static_cast<double>(Appended());
    state.counters["replayed"] = static_cast<double>(Replayed());
    state.counters["x_line_time"] = (static_cast<double>(burst.size()) / kLineRateBytesPerSec) /
                                    secs;   // >1: faster than the line
  }
}
BENCHMARK(BM_Burst1MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// Main-thread processor time over `seconds` while the host writes `rate`
// bytes a second (0: nothing), as a share of one core.
double CpuShare(Program& prog, double rate, double seconds, long* linesOut) {
  std::atomic<bool> stop{false};
  std::atomic<long> lines{0};
  std::thread hostThread([&] {
    if (rate <= 0) return;
    const std::string one = PolylineLine(0);
    const auto period = std::chrono::duration<double>(static_cast<double>(one.size()) / rate);
    auto next = Clock::now();
    while (!stop) {
      prog.host.Write(PolylineLine(static_cast<int>(lines.load())));
      ++lines;
      next += std::chrono::duration_cast<Clock::duration>(period);
      std::this_thread::sleep_until(next);
    }
  });
  const double cpu0 = CpuSeconds(RUSAGE_THREAD);
  const auto t0 = Clock::now();
  const auto until = t0 + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(seconds));
  prog.RunUntil([&] { return Clock::now() >= until; });
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = CpuSeconds(RUSAGE_THREAD) - cpu0;
  stop = true;
  hostThread.join();
  if (linesOut) *linesOut = lines.load();
  return cpu / wall;
}

void BM_LineRateCpu(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Program prog;
    if (!prog.Start(width, width * 3 / 4)) {
      state.SkipWithError("no program");
      return;
    }
    ResetCounters();
    long lines = 0;
    const double share = CpuShare(prog, kLineRateBytesPerSec, 10.0, &lines);
    state.counters["cpu_share_pct"] = share * 100.0;
    state.counters["lines_sent"] = static_cast<double>(lines);
    state.counters["replayed"] = static_cast<double>(Replayed());
  }
}
BENCHMARK(BM_LineRateCpu)
    ->Arg(640)
    ->Arg(1280)
    ->Arg(1920)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PanelLampsCpu(benchmark::State& state) {
  const bool shown = state.range(0) != 0;
  // Lamps 60 to 83 drive every panel button; 16 is the flash escape.
  constexpr std::int16_t kFlashEscape = 16;
  constexpr std::int16_t kFirstLamp = 60;
  constexpr std::int16_t kLastLamp = 83;
  for (auto _ : state) {
    Program prog;
    if (!prog.Start()) {
      state.SkipWithError("no program");
      return;
    }
    if (shown) toggleShowButtons(prog.hWnd);
    std::string lamps;
    for (std::int16_t lamp = kFirstLamp; lamp <= kLastLamp; ++lamp)
      lamps += tty_test::HostLine({0x37, 0x20}, {kFlashEscape, lamp}) + "\r";
    prog.host.Write(lamps);
    const auto settle = Clock::now() + std::chrono::seconds(1);
    prog.RunUntil([&] { return Clock::now() >= settle; });
    ResetCounters();
    long lines = 0;
    const double share = CpuShare(prog, kLineRateBytesPerSec, 10.0, &lines);
    state.counters["cpu_share_pct"] = share * 100.0;
    state.counters["lines_sent"] = static_cast<double>(lines);
    state.counters["panel_shown"] = shown ? 1 : 0;
    int flashing = 0;
    for (std::uint8_t mode : lamps_map) flashing += mode == LAMP_FLASH ? 1 : 0;
    state.counters["lamps_flashing"] = flashing;
  }
}
BENCHMARK(BM_PanelLampsCpu)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    Program prog;
    if (!prog.Start()) {
      state.SkipWithError("no program");
      return;
    }
    state.counters["idle_cpu_pct"] = CpuShare(prog, 0, 5.0, nullptr) * 100.0;
    prog.host.CloseMaster();
    state.counters["vanished_cpu_pct"] = CpuShare(prog, 0, 5.0, nullptr) * 100.0;
  }
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the program until its link is in state `s`; false at the deadline.
bool RunUntilLink(Program& prog, LinkState s, Clock::time_point deadline) {
  prog.RunUntil([&] { return link_status_state() == s || Clock::now() > deadline; });
  return link_status_state() == s;
}

// Once the port is back: sends one element, runs until it is painted, and
// gives the times from t0 to the "back" report and to the paint, both
// taken by the hooks (the bench's own loop may wake late). False when the
// element was not drawn by the deadline.
bool TimeBackAndDrawn(Program& prog, int round, Clock::time_point t0, Clock::time_point deadline,
                      double* backMs, double* drawnMs) {
  prog.host.Write(PolylineLine(round));
  prog.RunUntil([&] {
    std::lock_guard<std::mutex> lock(g_mutex);
    return !g_blocks.empty() || Clock::now() > deadline;
  });
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_blocks.empty()) return false;
  *backMs = std::chrono::duration<double, std::milli>(g_backAt - t0).count();
  *drawnMs = std::chrono::duration<double, std::milli>(g_blocks.front().first - t0).count();
  return true;
}

void BM_Reattach(benchmark::State& state) {
  constexpr int kRounds = 10;
  for (auto _ : state) {
    Program prog;
    if (!prog.Start(1280, 960, PortKind::Link)) {
      state.SkipWithError("no program");
      return;
    }
    link_status_add_state_observer(LinkStateChanged);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    auto until = [&](LinkState s) { return RunUntilLink(prog, s, deadline); };
    std::vector<double> backMs, drawnMs;
    for (int round = 0; round < kRounds; ++round) {
      std::filesystem::remove(prog.link);   // the adapter is pulled
      prog.host.CloseMaster();
      if (!until(LinkState::Waiting)) {
        state.SkipWithError("the loss was not seen");
        return;
      }
      if (round == 0) state.counters["waiting_cpu_pct"] = CpuShare(prog, 0, 5.0, nullptr) * 100.0;
      if (!prog.host.Open(demo::PtySlave::RawHeld)) {
        state.SkipWithError("no pseudo-terminal");
        return;
      }
      ResetCounters();
      const auto t0 = Clock::now();
      std::filesystem::create_symlink(prog.host.slave, prog.link);
      if (!until(LinkState::Connected)) {
        state.SkipWithError("the device was not taken back");
        return;
      }
      double back = 0, drawn = 0;
      if (!TimeBackAndDrawn(prog, round, t0, deadline, &back, &drawn)) {
        state.SkipWithError("the element was not drawn");
        return;
      }
      backMs.push_back(back);
      drawnMs.push_back(drawn);
    }
    link_status_remove_state_observer(LinkStateChanged);
    state.counters["back_p50_frames"] = Percentile(backMs, 0.5) / kFrameMs;
    state.counters["back_max_frames"] = Percentile(backMs, 1.0) / kFrameMs;
    state.counters["drawn_p50_frames"] = Percentile(drawnMs, 0.5) / kFrameMs;
    state.counters["drawn_max_frames"] = Percentile(drawnMs, 1.0) / kFrameMs;
  }
}
BENCHMARK(BM_Reattach)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// The wait the strip announces ("calling it again in 2 s"), in ms; 0 for none.
int AnnouncedWaitMs(const std::string& text) {
  const std::string key = "calling it again in ";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return static_cast<int>(std::strtod(text.c_str() + at + key.size(), nullptr) * 1000.0 + 0.5);
}

void BM_NetReconnect(benchmark::State& state) {
  // How long the server stays away each round: the port is in a different
  // place of its waits when the server is back.
  constexpr int kAwayMs[] = {0, 300, 900, 1700, 2600};
  const auto kind = static_cast<PortKind>(state.range(0));
  state.SetLabel(kind == PortKind::Tcp ? "ser2net tcp:" : "ser2net rfc2217:");
  for (auto _ : state) {
    Program prog;
    if (!prog.Start(1280, 960, kind)) {
      state.SkipWithError("no program on ser2net");
      return;
    }
    link_status_add_state_observer(LinkStateChanged);
    const auto deadline = Clock::now() + std::chrono::seconds(180);
    auto until = [&](LinkState s) { return RunUntilLink(prog, s, deadline); };
    std::vector<double> backShare, drawnShare, backMs, waits, paintAfterBack;
    int round = 0;
    for (int away : kAwayMs) {
      prog.server.Stop();
      if (!until(LinkState::Waiting)) {
        state.SkipWithError("the loss was not seen");
        return;
      }
      const auto awayUntil = Clock::now() + std::chrono::milliseconds(away);
      prog.RunUntil([&] { return Clock::now() >= awayUntil; });
      std::string error;
      if (!prog.server.Restart(&error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      ResetCounters();
      const auto t0 = Clock::now();
      int waitMs = AnnouncedWaitMs(link_status_text());
      prog.RunUntil([&] {
        if (const int w = AnnouncedWaitMs(link_status_text())) waitMs = w;
        return link_status_state() == LinkState::Connected || Clock::now() > deadline;
      });
      if (link_status_state() != LinkState::Connected || waitMs == 0) {
        state.SkipWithError("the server was not taken back");
        return;
      }
      double back = 0, drawn = 0;
      if (!TimeBackAndDrawn(prog, round++, t0, deadline, &back, &drawn)) {
        state.SkipWithError("the element was not drawn");
        return;
      }
      backMs.push_back(back);
      backShare.push_back(back / waitMs);
      paintAfterBack.push_back((drawn - back) / kFrameMs);
      drawnShare.push_back(drawn / waitMs);
      waits.push_back(waitMs);
    }
    link_status_remove_state_observer(LinkStateChanged);
    state.counters["back_p50_ms"] = Percentile(backMs, 0.5);
    state.counters["back_max_ms"] = Percentile(backMs, 1.0);
    state.counters["back_p50_of_wait"] = Percentile(backShare, 0.5);
    state.counters["back_max_of_wait"] = Percentile(backShare, 1.0);
    state.counters["drawn_max_of_wait"] = Percentile(drawnShare, 1.0);
    state.counters["painted_after_back_max_frames"] = Percentile(paintAfterBack, 1.0);
    for (std::size_t i = 0; i < waits.size(); ++i) {
      state.counters["wait" + std::to_string(i) + "_ms"] = waits[i];
    }
  }
}
BENCHMARK(BM_NetReconnect)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Ten seconds of line-rate traffic as the program reads it (one 25-byte
// line a read, about 154 a second) written to a capture on disk.
void BM_CaptureAtLineRate(benchmark::State& state) {
  constexpr double kSeconds = 10.0;
  for (auto _ : state) {
    char dir[] = "/tmp/tlrx-bench-cap-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      state.SkipWithError("no directory");
      return;
    }
    const std::string path = std::string(dir) + "/bench.cap";
    if (!CaptureStart(path)) {
      state.SkipWithError("no capture");
      return;
    }
    const std::string one = PolylineLine(0);
    const long reads = static_cast<long>(kLineRateBytesPerSec * kSeconds /
                                         static_cast<double>(one.size()));
    std::vector<std::string> lines;   // made before the clock starts: only the capture is timed
    for (long i = 0; i < reads; ++i) lines.push_back(PolylineLine(static_cast<int>(i)));
    // The thread's own clock: the loop takes milliseconds, below what
    // getrusage's tick-sampled times resolve.
    const double cpu0 = ThreadClockSeconds();
    for (const std::string& line : lines) CaptureReceived(line.data(), line.size());
    const double cpu = ThreadClockSeconds() - cpu0;
    CaptureStop();
    std::error_code ec;
    state.counters["capture_cpu_pct"] = cpu / kSeconds * 100.0;
    state.counters["records"] = static_cast<double>(reads);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
    std::filesystem::remove_all(dir, ec);
  }
}
BENCHMARK(BM_CaptureAtLineRate)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineRateCpuCaptured(benchmark::State& state) {
  for (auto _ : state) {
    Program prog;
    if (!prog.Start(1280, 960)) {
      state.SkipWithError("no program");
      return;
    }
    if (!CaptureStart(prog.windir + "/line-rate.cap")) {
      state.SkipWithError("no capture");
      return;
    }
    ResetCounters();
    long lines = 0;
    const double share = CpuShare(prog, kLineRateBytesPerSec, 10.0, &lines);
    CaptureStop();
    state.counters["cpu_share_pct"] = share * 100.0;
    state.counters["lines_sent"] = static_cast<double>(lines);
    // How many records the program's reads made, beside the one a line
    // that BM_CaptureAtLineRate writes.
    std::ifstream cap(prog.windir + "/line-rate.cap");
    long records = 0;
    for (std::string line; std::getline(cap, line);) records += !line.empty() && line[0] != '#';
    state.counters["records"] = static_cast<double>(records);
  }
}
BENCHMARK(BM_LineRateCpuCaptured)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace

namespace {

// One kind of operator input: what the desktop delivers, and the message
// the window procedure then gets.
struct Input {
  const char* name;
  void (*deliver)(HWND);
  UINT message;
  WPARAM command;   // for WM_COMMAND
};

const Input kInputs[] = {
    {"key", [](HWND h) { tlrx_test::KeyDown(h, 'A', "a"); }, WM_KEYDOWN, 0},
    {"click", [](HWND h) { tlrx_test::Click(h, 200, 150); }, WM_LBUTTONDOWN, 0},
    // Display > Show buttons, as the menu bar posts it.
    {"menu", [](HWND h) { PostMessage(h, WM_COMMAND, IDM_SHOWBUTTONS, 0); }, WM_COMMAND,
     IDM_SHOWBUTTONS},
};

// WinMain's loop, one message at a time, accelerators first.
template <typename Done>
void RunLoopUntil(HWND hWnd, Done done) {
  MSG msg{};
  while (!done()) {
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && !TranslateAccelerator(hWnd, ghAccel, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

// From another thread, as the desktop's events arrive while the program is
// busy: `deliver` runs on the main thread as soon as its Qt event loop gets
// a turn. Returns when it was handed over.
Clock::time_point Arrive(HWND hWnd, void (*deliver)(HWND)) {
  Clock::time_point t;
  std::thread([&] {
    t = Clock::now();
    tlrx_test::DeliverFromOutside([hWnd, deliver] { deliver(hWnd); });
  }).join();
  return t;
}

void BM_InputUnderFlood(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  constexpr int kRounds = 10;   // of each kind of input
  for (auto _ : state) {
    Program prog;
    if (!prog.Start(width, width * 9 / 16)) {
      state.SkipWithError("no program");
      return;
    }
    std::string clears;
    while (clears.size() < 64 * 1024) clears += "$30 $34\r";
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    const Clock::time_point floodStart = Clock::now();
    // Straight to the non-blocking master, so the thread stops even when
    // the program has let go of the port and nobody reads any more.
    std::thread flood([&] {
      std::size_t at = 0;
      while (!stop) {
        const ssize_t n = ::write(prog.host.master, clears.data() + at, clears.size() - at);
        if (n > 0) {
          sent += n;
          at = (at + static_cast<std::size_t>(n)) % clears.size();
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
    ResetCounters();
    WatchArrivals(prog.hWnd);
    RunLoopUntil(prog.hWnd, [&] { return Appended() > 1000; });   // the flood is on
    std::vector<double> all;
    for (const Input& in : kInputs) {
      std::vector<double> ms;
      for (int i = 0; i < kRounds; ++i) {
        g_awaited = in.message;
        g_awaitedParam = in.command;
        g_arrived = false;
        const Clock::time_point t0 = Arrive(prog.hWnd, in.deliver);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        RunLoopUntil(prog.hWnd, [&] { return g_arrived || Clock::now() > deadline; });
        ms.push_back(std::chrono::duration<double, std::milli>(g_arrival - t0).count());
        const auto next = Clock::now() + std::chrono::milliseconds(50);
        RunLoopUntil(prog.hWnd, [&] { return Clock::now() >= next; });
      }
      all.insert(all.end(), ms.begin(), ms.end());
      state.counters[std::string(in.name) + "_max_ms"] = Percentile(ms, 1.0);
    }
    // Shift+PgDn: Disconnect, timed until the port is closed.
    const Clock::time_point t0 = Arrive(prog.hWnd,
                                        [](HWND h) { tlrx_test::KeyDown(h, VK_NEXT, "", true); });
    const NPTTYINFO np = GetTTYInfo(prog.hWnd);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    RunLoopUntil(prog.hWnd, [&] { return !np->fConnected || Clock::now() > deadline; });
    state.counters["disconnect_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    stop = true;
    flood.join();
    state.counters["p50_ms"] = Percentile(all, 0.5);
    state.counters["max_ms"] = Percentile(all, 1.0);
    state.counters["max_x_goal"] = Percentile(all, 1.0) / 100.0;   // <1: within 100 ms
    state.counters["flood_x_line_rate"] =
        static_cast<double>(sent.load()) / kLineRateBytesPerSec /
        std::chrono::duration<double>(Clock::now() - floodStart).count();
  }
}
BENCHMARK(BM_InputUnderFlood)
    ->Arg(640)
    ->Arg(1920)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}   // namespace
