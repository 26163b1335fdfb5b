// Showing surface pixels without a widget repaint (present.cpp).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

class QWidget;

struct PlatformWindow;

// Hands the region (device pixels of the window's surface) to the window
// system, where that can be done as it is: directly on X (the backing store
// catching up before Qt next shows it), else through the top-level's
// backing store and its flush. Returns the part left for Qt's own update:
// all of it when nothing could be handed over this way.
QRegion platform_present_direct(PlatformWindow* w, const QRegion& region);

// Hands the region (top-level pixels) of the surface, whose top left lies at
// `at`, to the window system without the backing store; false when it
// cannot. platform_x11_put unless a test puts another in its place (null:
// that one again).
using PlatformDirectPut = bool (*)(QWidget* frame, const QImage& surface, const QRegion& region,
                                   QPoint at);
void platform_set_direct_put(PlatformDirectPut put);

// The rest of the window core reaches the X showing only through these.
// A top-level's surface of width x height in memory the window system can
// show without a copy (null where there is none; pixels not set).
QImage platform_present_surface(int width, int height);
// While held (nested), showings leave the connection to the window system
// unflushed; the last release flushes, so that a showing of many windows
// wakes the server once.
void platform_present_hold_flushes(bool hold);
// A top-level window let go of its surface.
void platform_present_forget();
