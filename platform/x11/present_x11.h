// Putting surface pixels straight into an X window (present_x11.cpp).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

class QWidget;

// Puts the region (in the widget's pixels) of the surface, whose top left
// lies at `at` in the widget, into the widget's X window (a top-level's),
// and flushes the connection. False,
// with nothing done, where that cannot be done as it is: another platform
// than xcb, a window of another pixel layout, a build without libxcb.
bool platform_x11_put(QWidget* widget, const QImage& surface, const QRegion& region, QPoint at);
// A surface of width x height in memory shared with the X server, so that
// platform_x11_put shows any part of it without copying; null where there
// is no such memory (another platform, no MIT-SHM, a server elsewhere). The
// pixels are not set.
QImage platform_x11_shared_surface(int width, int height);
// While held (nested), puts leave the connection unflushed; the last
// release flushes what they wrote, so that a showing of many windows wakes
// the server once.
void platform_x11_hold_flushes(bool hold);
// Lets go of what was kept about the last window put into (a top-level
// window went).
void platform_x11_forget();
// Segments of memory shared with the X server made for surfaces so far,
// and puts into X windows so far that wrote pixels (0 without libxcb).
int platform_x11_segments_made();
int platform_x11_puts_made();
