// The reset registry (see reset.h).
#include "platform/base/reset.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<PlatformResetHook>& hooks() {
  static std::vector<PlatformResetHook> registered;
  return registered;
}

}  // namespace

void platform_add_reset_hook(PlatformResetHook hook) {
  std::vector<PlatformResetHook>& h = hooks();
  if (hook != nullptr && std::find(h.begin(), h.end(), hook) == h.end()) h.push_back(hook);
}

void platform_run_reset_hooks() {
  for (PlatformResetHook hook : hooks()) hook();
}
