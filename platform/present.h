// Showing surface pixels without a widget repaint (present.cpp).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

class QWidget;

struct PlatformWindow;

// Hands the region (device pixels of the window's surface) to the window
// system, where that can be done as it is: into the X window of a client
// shown on screen (nothing is then left), directly on X (the backing store
// catching up before Qt next shows it), else through the top-level's
// backing store and its flush. Returns the part left for Qt's own update:
// all of it when nothing could be handed over this way.
QRegion platform_present_direct(PlatformWindow* w, const QRegion& region);

// Whether top-level clients made now are shown on screen: X windows of
// their own that Qt neither paints nor flushes, into which the surface is
// put directly (platform_x11_shows_on_screen, unless a test says).
bool platform_clients_on_screen();
// Shows the whole surface of a top-level client shown on screen, and those
// of the visible windows inside it, in its X window, at once: what a paint
// event of such a client does (it was uncovered, mapped, resized, or a
// window inside it moved). A window inside has nothing to do.
void platform_present_on_screen(PlatformWindow* w);

// Hands the region (top-level pixels) of the surface, whose top left lies at
// `at`, to the window system without the backing store; false when it
// cannot. platform_x11_put unless a test puts another in its place (null:
// that one again).
using PlatformDirectPut = bool (*)(QWidget* frame, const QImage& surface, const QRegion& region, QPoint at);
void platform_set_direct_put(PlatformDirectPut put);
