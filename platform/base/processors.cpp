// Counting the processors the program may run on (see processors.h).
#include "platform/base/processors.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// Affinity sets are asked for at this size first, then larger while the
// system says the set is bigger (machines of more than 1024 processors).
constexpr int kFirstSetProcessors = 1024;
constexpr int kMostSetProcessors = 1 << 16;

unsigned machineProcessors() { return std::max(std::thread::hardware_concurrency(), 1u); }

}   // namespace

unsigned platform_allowed_processors() {
#if defined(__linux__)
  for (int n = kFirstSetProcessors; n <= kMostSetProcessors; n *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<unsigned>(n));
    if (set == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<unsigned>(n));
    CPU_ZERO_S(bytes, set);
    const bool got = sched_getaffinity(0, bytes, set) == 0;
    const int count = got ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got) return count > 0 ? static_cast<unsigned>(count) : 1u;
    if (errno != EINVAL) break;   // EINVAL: the kernel's set is larger than ours
  }
#endif
  return machineProcessors();
}

unsigned platform_band_helpers(unsigned allowed, unsigned most) {
  return std::max(std::min(allowed, most), 1u) - 1;
}
