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
using PlatformDirectPut = bool (*)(QWidget* frame, const QImage& surface, const QRegion& region, QPoint at);
void platform_set_direct_put(PlatformDirectPut put);
