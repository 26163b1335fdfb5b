// Putting surface pixels straight into a top-level's X window
// (present_x11.cpp).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

class QWidget;

// Puts the region (in the top-level's pixels) of the surface, whose top left
// lies at `at` in the top-level, into the frame's X window, and flushes the
// connection. False, with nothing done, where that cannot be done as it is:
// another platform than xcb, a window of another pixel layout, a build
// without libxcb.
bool platform_x11_put(QWidget* frame, const QImage& surface, const QRegion& region, QPoint at);
// A surface of width x height in memory shared with the X server, so that
// platform_x11_put shows any part of it without copying; null where there
// is no such memory (another platform, no MIT-SHM, a server elsewhere). The
// pixels are not set.
QImage platform_x11_shared_surface(int width, int height);
// Lets go of what was kept about the last window put into (a top-level
// window went).
void platform_x11_forget();
