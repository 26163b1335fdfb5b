// The platform's clock (see clock.h).
#include "platform/base/clock.h"

#include <QElapsedTimer>

DWORD platform_time() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return static_cast<DWORD>(clock.elapsed());
}
