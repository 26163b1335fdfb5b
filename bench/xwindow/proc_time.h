// The processor time a program has used, read from /proc: what its start
// or a drag of its window cost it, apart from its waits.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace bench_x {

// Processor time of all the program's threads so far, ms; -1 when unknown.
inline double ProcessorMs(pid_t pid) {
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  long long ns = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream f(task.path() / "schedstat");
    long long run = 0;
    if (f >> run) {
      ns += run;
      any = true;
    }
  }
  return any ? static_cast<double>(ns) / 1e6 : -1;
}

}   // namespace bench_x
