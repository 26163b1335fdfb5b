// tellurix-render drawing the sample capture at 1920 x 1080, beside
// `tellurix --version` in the same run: the wall time of each whole
// process, and what the render tool takes more, against its budget of
// 200 ms (budget_ratio below 1 is within it).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBudgetMs = 200.0;
constexpr int kRuns = 10;

// Wall milliseconds of one run, output to /dev/null; -1 when it fails.
double RunMs(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_RenderToolAgainstVersion(benchmark::State& state) {
  const std::string out = "/tmp/tlrx-render-bench-" + std::to_string(getpid()) + ".png";
  for (auto _ : state) {
    std::vector<double> render, version;
    for (int i = 0; i < kRuns; ++i) {   // interleaved, so both see the same machine
      version.push_back(RunMs({TELLURIX_PATH, "--version"}));
      render.push_back(RunMs({RENDER_TOOL_PATH, "--size", "1920x1080", SAMPLE_CAPTURE, out}));
      if (version.back() < 0 || render.back() < 0) {
        state.SkipWithError("a run failed");
        return;
      }
    }
    const double extra = Median(render) - Median(version);
    state.counters["render_ms"] = Median(render);
    state.counters["version_ms"] = Median(version);
    state.counters["extra_ms"] = extra;
    state.counters["budget_ratio"] = extra / kBudgetMs;
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_RenderToolAgainstVersion)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace
