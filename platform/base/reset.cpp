// The registered functions that clear the platform's state (see reset.h).
#include "platform/base/reset.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<PlatformResetHook>& hooks() {
  static std::vector<PlatformResetHook> registered;
  return registered;
}

}   // namespace

void platform_add_reset_hook(PlatformResetHook hook) {
  std::vector<PlatformResetHook>& h = hooks();
  if (hook != nullptr && std::find(h.begin(), h.end(), hook) == h.end()) h.push_back(hook);
}

void platform_reset_all() {
  // By index: a hook may register another part's hook as it clears.
  std::vector<PlatformResetHook>& h = hooks();
  for (std::size_t i = 0; i < h.size(); ++i) h[i]();
}
