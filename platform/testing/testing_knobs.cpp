// The test hooks over the platform's plain knobs and counters: the system
// GetVersion reports, when children's surfaces are made, a cap on surface
// memory, the X server's counts, and the diagnostic lines heard.
#include <string>
#include <vector>

#include "platform/base/diagnostics.h"
#include "platform/base/reset.h"
#include "platform/kernel/reported_system.h"
#include "platform/testing/testing.h"
#include "platform/testing/testing_internal.h"
#include "platform/window/surface_memory.h"
#include "platform/window/window_impl.h"
#include "platform/x11/present_x11.h"

namespace {

std::vector<std::string> g_lines;   // heard since the last TakeDiagnostics

void hear(const std::string& line) { g_lines.push_back(line); }
void forgetLines() { g_lines.clear(); }

}   // namespace

void testing_watch_diagnostics() {
  platform_observe_diagnostics(hear);
  platform_add_reset_hook(forgetLines);
}

namespace tlrx_test {

void ReportSystem(DWORD version, DWORD winFlags) { platform_report_system(version, winFlags); }
void ReportTrueSystem() { platform_report_true_system(); }

void MakeSurfacesAtOnce(bool atOnce) { platform_make_surfaces_at_once(atOnce); }
void LimitSurfaceBytes(std::size_t bytes) { platform_set_surface_limit(bytes); }

int SharedSegmentsMade() { return platform_x11_segments_made(); }
int X11PutsMade() { return platform_x11_puts_made(); }

std::vector<std::string> TakeDiagnostics() {
  std::vector<std::string> lines;
  lines.swap(g_lines);
  return lines;
}

}   // namespace tlrx_test
