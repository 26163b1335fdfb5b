// What a network line's thread has to tell the port while the line runs:
// the server no longer takes the line settings (it ended the RFC 2217
// COM-PORT-OPTION mid-session). The line's thread cannot write diagnostics
// or touch the strip; it posts to the program's thread, which finds the
// port that has the line and says it, once for the line.
#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <string>

#include "platform/base/diagnostics.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/link_status.h"
#include "platform/serial/net/comm_net.h"

namespace {

constexpr char kSettingsEnded[] = "the server no longer takes the line settings";

}   // namespace

void comm_net_post_settings_ended(int programFd) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;   // no event loop: nobody to tell
  QMetaObject::invokeMethod(
      app, [programFd] { comm_net_say_settings_ended(programFd); }, Qt::QueuedConnection);
}

void comm_net_say_settings_ended(int programFd) {
  // The port may have closed meanwhile, or be calling its server again
  // (the line that is not yet its own is said about once it is).
  const CommPort* port = nullptr;
  for (int id = 0; id < kCommMaxOpen && port == nullptr; ++id) {
    const CommPort* p = comm_port(id);
    if (p != nullptr && p->fd == programFd) port = p;
  }
  NetLine* l = port != nullptr ? comm_net_line(programFd) : nullptr;
  if (l == nullptr) return;
  {
    std::lock_guard<std::mutex> held(l->lock);
    if (!l->settingsEnded || l->settingsEndTold) return;
    l->settingsEndTold = true;
  }
  platform_diagnose("COM" + std::to_string(port->number) + " (" + port->path +
                    "): warning: " + kSettingsEnded +
                    " (it ended the COM-PORT-OPTION); the port carries on as a plain Telnet "
                    "connection at the server's own line settings");
  link_status_set_warning(kSettingsEnded);
}
