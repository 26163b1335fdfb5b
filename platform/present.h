// Showing surface pixels without a widget repaint (present.cpp).
#pragma once

#include <QRegion>

struct PlatformWindow;

// Copies the region (device pixels of the window's surface) into the
// top-level's backing store and flushes it to the window system, where that
// can be done as it is. Returns the part left for Qt's own update: all of
// it when nothing could be handed over this way.
QRegion platform_present_direct(PlatformWindow* w, const QRegion& region);
