// The observers of modal moments and what is up (see modal_observer.h).
#include "platform/window/modal_observer.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<const ModalObserver*> g_observers;
std::vector<ModalShown> g_up;   // innermost last

}   // namespace

void platform_add_modal_observer(const ModalObserver* observer) {
  if (observer != nullptr &&
      std::find(g_observers.begin(), g_observers.end(), observer) == g_observers.end())
    g_observers.push_back(observer);
}

void platform_remove_modal_observer(const ModalObserver* observer) {
  std::erase(g_observers, observer);
}

ModalShowing::ModalShowing(const ModalShown& what) {
  // Pushed before the observers are told, so a shown callback that calls platform_modal_idle
  // already finds this entry innermost.
  g_up.push_back(what);
  // A copy: an observer may add or remove observers.
  const std::vector<const ModalObserver*> observers = g_observers;
  for (const ModalObserver* o : observers)
    if (o->shown != nullptr) o->shown(what);
}

// Takes off the last entry whichever it is, so showings must end in the reverse order they began.
ModalShowing::~ModalShowing() { g_up.pop_back(); }

bool platform_modal_watched() { return !g_observers.empty() && !g_up.empty(); }

bool platform_modal_idle() {
  if (g_up.empty()) return false;
  // By value, since a callback that opens another box pushes onto g_up, which may move its
  // elements.
  const ModalShown what = g_up.back();
  const std::vector<const ModalObserver*> observers = g_observers;
  bool acted = false;
  // An observer removed during this pass is still called, so it must outlive the pass.
  for (const ModalObserver* o : observers)
    if (o->idle != nullptr && o->idle(what)) acted = true;
  return acted;
}
