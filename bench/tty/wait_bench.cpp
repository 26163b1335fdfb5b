// The real program waiting for a device gone behind a link, side by side
// with the same program idle on a live line: processor share and wake-ups
// a second of all its threads (/proc/PID/task/*/schedstat), and the
// waiting share as a multiple of the live idle share, measured in turns in
// one run so that both see the same machine.
//
//   BM_WaitingForDevice/0  the link is left dangling: the device is gone
//   BM_WaitingForDevice/1  a new terminal is behind the link, held open by
//                          another program (as when a terminal takes the
//                          number of a pulled adapter, or a program took the
//                          new adapter first): the port waits for it to let go
//
// Counters: live_pct and wait_pct (shares of one core, in per cent),
// live_wakes and wait_wakes (a second), wait_x_live (the ratio; the goal is
// at most 2), first2s_pct (the two seconds right after the loss), and
// wait_us_per_wake (the waiting's processor time a wake-up).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/testbed/pty_pair.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSettleSeconds = 3.0;   // start-up and the open's own look are over
constexpr double kAfterLossSeconds = 2.0;
constexpr double kMeasureSeconds = 10.0;

struct Sample {
  double cpuSeconds = 0;
  long long wakes = 0;   // times a thread was put on a processor
  Clock::time_point at;
};

Sample Take(pid_t pid) {
  Sample s;
  s.at = Clock::now();
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream f(task.path() / "schedstat");
    long long runNs = 0, waitNs = 0, slices = 0;
    if (f >> runNs >> waitNs >> slices) {
      s.cpuSeconds += static_cast<double>(runNs) / 1e9;
      s.wakes += slices;
    }
  }
  return s;
}

struct Span {
  double share = 0;   // of one core
  double wakesPerSecond = 0;
};

Span Measure(pid_t pid, double seconds) {
  const Sample a = Take(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Sample b = Take(pid);
  const double wall = std::chrono::duration<double>(b.at - a.at).count();
  return {(b.cpuSeconds - a.cpuSeconds) / wall, static_cast<double>(b.wakes - a.wakes) / wall};
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
  vars.insert(vars.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

void BM_WaitingForDevice(benchmark::State& state) {
  const bool held = state.range(0) != 0;
  for (auto _ : state) {
    char dir[] = "/tmp/tlrx-wait-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      state.SkipWithError("no folder");
      return;
    }
    const std::string link = std::string(dir) + "/com2";
    demo::PtyPair host;
    demo::PtyPair other;
    pid_t holder = -1;
    if (!host.Open(demo::PtySlave::Raw)) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    std::filesystem::create_symlink(host.slave, link);
    const pid_t prog = Spawn({TELLURIX_PATH, "--port", link},
                             {"QT_QPA_PLATFORM=offscreen", "TLRX_WINDIR=" + std::string(dir)});
    if (prog <= 0) {
      state.SkipWithError("no program");
      return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const Span live = Measure(prog, kMeasureSeconds);

    host.Close();   // the device goes
    if (held) {
      // Another terminal behind the link, which a program of its own holds.
      if (!other.Open(demo::PtySlave::Untouched)) {
        End(prog);
        state.SkipWithError("no second pseudo-terminal");
        return;
      }
      std::filesystem::remove(link);
      std::filesystem::create_symlink(other.slave, link);
      holder = Spawn({"/bin/sh", "-c", "exec sleep 1000 <" + other.slave}, {});
    }
    const Span first = Measure(prog, kAfterLossSeconds);
    const Span waiting = Measure(prog, kMeasureSeconds);
    End(holder);
    End(prog);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);

    state.counters["live_pct"] = live.share * 100;
    state.counters["live_wakes"] = live.wakesPerSecond;
    state.counters["first2s_pct"] = first.share * 100;
    state.counters["wait_pct"] = waiting.share * 100;
    state.counters["wait_wakes"] = waiting.wakesPerSecond;
    state.counters["wait_x_live"] = live.share > 0 ? waiting.share / live.share : 0;
    state.counters["wait_us_per_wake"] = waiting.wakesPerSecond > 0
                                             ? waiting.share / waiting.wakesPerSecond * 1e6
                                             : 0;
  }
}
BENCHMARK(BM_WaitingForDevice)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}   // namespace
