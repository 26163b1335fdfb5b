// A display that cannot be opened: one line a user can act on, and exit
// status 1, instead of Qt's abort and its advice to reinstall.
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/startup.h"

namespace {

constexpr int kNoDisplayStatus = 1;
constexpr char kAdvice[] = "; run it in a desktop session, or under xvfb-run";

struct Held {
  QtMsgType type;
  QString text;   // the context is not kept: it points into Qt's own frames
};

QtMessageHandler g_previous = nullptr;
bool g_expecting = false;
std::vector<Held> g_held;

std::string displayName() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && display[0] != '\0') return std::string("\"") + display + "\"";
  if (wayland != nullptr && wayland[0] != '\0') return std::string("\"") + wayland + "\"";
  return "(DISPLAY is not set)";
}

void whileStarting(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    platform_diagnose("cannot open the display " + displayName() + kAdvice);
    std::_Exit(kNoDisplayStatus);   // Qt is half made: nothing of it may run down
  }
  g_held.push_back({type, text});
}

}  // namespace

void platform_expect_display() {
  if (g_expecting) return;
  g_expecting = true;
  g_previous = qInstallMessageHandler(whileStarting);
}

void platform_display_opened() {
  if (!g_expecting) return;
  g_expecting = false;
  qInstallMessageHandler(g_previous);
  const QMessageLogContext none;
  for (const Held& h : g_held) qt_message_output(h.type, none, h.text);
  g_held.clear();
}
