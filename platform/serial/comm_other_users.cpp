// The look for other programs on a port's device, one planned look per
// port: a single-shot timer of its own, dropped when the port closes.
#include "platform/serial/comm_other_users.h"

#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <vector>

#include "platform/comm.h"
#include "platform/serial/comm_explain.h"
#include "platform/serial/comm_internal.h"
#include "platform/serial/device_users.h"
#include "platform/serial/link_status.h"

namespace {

struct Look {
  QTimer* timer = nullptr;   // owned by the application; null when none is planned
  std::string name;          // of the port and its device, for the warning
  std::string path;
  dev_t device = 0;
};

std::array<Look, kCommMaxOpen> g_looks;

void runLook(int id) {
  Look& l = g_looks[id];
  if (l.timer != nullptr) {
    l.timer->deleteLater();   // inside its own signal
    l.timer = nullptr;
  }
  const CommPort* p = comm_port(id);
  if (p == nullptr || !comm_attached(p->state) || p->device != l.device) return;
  comm_say_other_users(l.name, l.path, device_users(l.device));
}

}   // namespace

void comm_look_for_other_users(int id, const std::string& name, const std::string& path,
                               dev_t device) {
  if (id < 0 || id >= kCommMaxOpen) return;
  link_status_set_warning("");
  comm_end_look(id);
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    comm_say_other_users(name, path, device_users(device));
    return;
  }
  Look& l = g_looks[id];
  l.name = name;
  l.path = path;
  l.device = device;
  l.timer = new QTimer(app);
  l.timer->setSingleShot(true);
  QObject::connect(l.timer, &QTimer::timeout, [id] { runLook(id); });
  l.timer->start(kOtherUsersLookDelayMs);
}

void comm_end_look(int id) {
  if (id < 0 || id >= kCommMaxOpen) return;
  Look& l = g_looks[id];
  if (l.timer == nullptr) return;
  l.timer->stop();
  l.timer->deleteLater();
  l.timer = nullptr;
}

bool comm_looking_for_other_users() {
  for (const Look& l : g_looks) {
    if (l.timer != nullptr) return true;
  }
  return false;
}
