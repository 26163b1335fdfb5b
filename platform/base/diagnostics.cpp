// The diagnostic lines on standard error, and their observer.
#include "platform/base/diagnostics.h"

#include <unistd.h>

#include <cerrno>

#include "platform/escaped.h"

namespace {

DiagnosticObserver g_observer = nullptr;

}   // namespace

void platform_observe_diagnostics(DiagnosticObserver observer) { g_observer = observer; }

void platform_diagnose(const std::string& line) {
  // Lines quote device paths, file names and server names: none of them
  // may reach the terminal raw.
  const std::string safe = platform_escaped(line);
  const std::string out = kDiagnosticPrefix + safe + "\n";
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(STDERR_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;   // no standard error: the observer still hears it
    done += static_cast<std::size_t>(n);
  }
  if (g_observer != nullptr) g_observer(safe);
}
