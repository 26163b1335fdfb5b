// The diagnostic lines on standard error, and the copy tests read back.
#include "platform/base/diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/escaped.h"
#include "platform/base/reset.h"
#include "platform/testing/testing.h"

namespace {

std::vector<std::string> g_lines;   // since the last TakeDiagnostics
bool g_resetHookAdded = false;

void forgetLines() { g_lines.clear(); }

}  // namespace

void platform_diagnose(const std::string& line) {
  if (!g_resetHookAdded) {
    platform_add_reset_hook(forgetLines);
    g_resetHookAdded = true;
  }
  // Lines quote device paths, file names and server names: none of them
  // may reach the terminal raw.
  const std::string safe = platform_escaped(line);
  const std::string out = kDiagnosticPrefix + safe + "\n";
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(STDERR_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;   // no standard error: the copy below still holds it
    done += static_cast<std::size_t>(n);
  }
  g_lines.push_back(safe);
}

namespace tlrx_test {

std::vector<std::string> TakeDiagnostics() {
  std::vector<std::string> lines;
  lines.swap(g_lines);
  return lines;
}

}  // namespace tlrx_test
