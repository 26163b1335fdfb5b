// The arrow and wait cursors: LoadCursor and SetCursor.
//
// The wait cursor is Qt's application-wide override cursor, so it shows
// over every window while the system works (opening a port); the arrow
// takes the override away again.
#include <QCursor>
#include <QGuiApplication>

#include <cstdint>

#include "platform/kernel.h"

namespace {

// Handles are the cursors' resource numbers, which fit in 16 bits.
constexpr HCURSOR kArrowCursor = 32512;
constexpr HCURSOR kWaitCursor = 32514;

HCURSOR gCurrent = kArrowCursor;
bool gOverrideShown = false;   // we pushed one override cursor onto Qt's stack

}   // namespace

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
  if (instance != 0 || !IS_INTRESOURCE(name)) return 0;
  const auto id = static_cast<HCURSOR>(reinterpret_cast<std::uintptr_t>(name));
  return id == kArrowCursor || id == kWaitCursor ? id : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR previous = gCurrent;
  const bool wait = cursor == kWaitCursor;
  gCurrent = cursor == 0 ? kArrowCursor : cursor;
  if (qGuiApp == nullptr) return previous;
  if (wait && !gOverrideShown) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    gOverrideShown = true;
  } else if (!wait && gOverrideShown) {
    QGuiApplication::restoreOverrideCursor();
    gOverrideShown = false;
  }
  return previous;
}
