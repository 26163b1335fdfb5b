// The X showing of a build without libxcb: it declines every put, so the
// pixels are shown through Qt's flush. The build takes this file in place
// of present_x11.cpp.
#include <QImage>

#include "platform/x11/present_x11.h"

int platform_x11_segments_made() { return 0; }
int platform_x11_puts_made() { return 0; }

QImage platform_x11_shared_surface(int, int) { return QImage(); }
bool platform_x11_put(QWidget*, const QImage&, const QRegion&, QPoint) { return false; }
void platform_x11_hold_flushes(bool) {}
void platform_x11_forget() {}
