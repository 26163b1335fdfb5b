// Private to the window, queue, paint and test files of the platform: how
// they reach each other's state. Other platform parts use window_shared.h.
#pragma once

#include <cstddef>

#include "platform/window/window_shared.h"

// The first visible window (in creation order) whose update region is not
// empty, limited to hWnd when it is not 0; 0 when none.
HWND platform_window_to_paint(HWND hWnd);
// Called whenever a window's update region grows.
void platform_note_paint_waits();
// The timer that came due first (limited to hWnd's when not 0); its window,
// or 0 with *timer null when none is due.
HWND platform_due_timer(HWND hWnd, PlatformTimer** timer);
// Marks a timer due as its period elapsing would (tests and the QTimer).
bool platform_mark_timer_due(HWND hWnd, UINT id);

// Empties the queue and forgets the quit request (ResetPlatform).
void platform_reset_queue();
std::size_t platform_queue_length();
// Destroys every window without sending messages, and unregisters the
// program's classes (ResetPlatform).
void platform_reset_windows();
// Drops every device context and non-stock GDI object (ResetPlatform).
void platform_reset_gdi();

// Painting helpers shared with the widgets.
// Adds a region (device pixels) to the window's update region and to the
// children it covers, as an uncovered or invalidated area would be.
void platform_invalidate(PlatformWindow* w, const QRegion& region, bool erase);
// The surface follows a new client size, keeping its old pixels at the top
// left; new pixels take the class background colour.
void platform_resize_surface(PlatformWindow* w, int width, int height);
// Children's surfaces are made when the child is made (true), not when it
// is first shown or drawn on (false, the default and what a reset goes
// back to), so that the two ways can be compared.
void platform_make_surfaces_at_once(bool atOnce);
// Makes the surface of a child that waited for its first showing or
// drawing (nothing when it has one).
void platform_make_surface(PlatformWindow* w);
// The surface's rectangle (device pixels), also while it waits to be made.
QRect platform_surface_rect(const PlatformWindow* w);
// Ends any drawing in progress on the window's surface (before it is
// resized or destroyed).
void platform_release_surface(PlatformWindow* w);
// Asks Qt to show the surface (device-pixel region): at once when nothing
// was shown during the last display frame, else when the frame is over;
// inside a paint, when the paint ends (PaintShowingHeld below).
void platform_show_surface(PlatformWindow* w, const QRegion& region);
// The same without asking: it goes with the next showing.
void platform_queue_show(PlatformWindow* w, const QRegion& region);
// The one observer of showings: called with every region of a window's
// surface asked to be shown, as it is asked; null removes it.
using PlatformShowObserver = void (*)(HWND hWnd, const QRegion& region);
void platform_observe_shows(PlatformShowObserver observer);
// Hands everything waiting to be shown to Qt now (tests, and before a
// window's widgets go).
void platform_show_waiting();
// Shows what a window's context drew since it was made (nothing when it
// drew nothing).
void platform_show_drawn(HDC hdc);
// Window contexts (window_dc.cpp): a paint's context on the window's
// update region, and the window whose surface a context draws into (null
// for none, or once the window let go of it).
HDC platform_paint_dc(HWND hWnd, const QRegion& region);
PlatformWindow* platform_dc_window(HDC hdc);
// While a paint runs, what is drawn (the paint's own picture, a panel lamp
// the paint switched) is shown together when the outermost paint ends, not
// piece by piece. A modal loop inside a paint frees it meanwhile: the
// dialog's windows must show.
class PaintShowingHeld {
 public:
  PaintShowingHeld();
  ~PaintShowingHeld();
  PaintShowingHeld(const PaintShowingHeld&) = delete;
  PaintShowingHeld& operator=(const PaintShowingHeld&) = delete;
};
class PaintShowingFreed {
 public:
  PaintShowingFreed();
  ~PaintShowingFreed();
  PaintShowingFreed(const PaintShowingFreed&) = delete;
  PaintShowingFreed& operator=(const PaintShowingFreed&) = delete;

 private:
  int heldBefore_;
};

// The predefined "BUTTON" class procedure.
LRESULT platform_button_proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The one observer of delivered messages: called with every message just
// before a window procedure gets it; null removes it.
using PlatformDeliveryObserver = void (*)(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
void platform_observe_deliveries(PlatformDeliveryObserver observer);

// The Qt widgets behind a window (windows_widgets.cpp).
QWidget* platform_make_frame(PlatformWindow* w);
QWidget* platform_make_client(PlatformWindow* w, QWidget* parent);
// Places the menu bar and the client inside a top-level frame.
void platform_layout_frame(PlatformWindow* w);

// Focus as Qt reports it (the user or the window system moved it).
void platform_qt_focus_in(HWND hWnd);
void platform_qt_focus_out(HWND hWnd);
// True while a Qt event is being delivered to this widget or one inside it
// (it must then be deleted later, not at once).
bool platform_widget_in_event(const QWidget* widget);
// State changes of a top-level frame reported by Qt.
void platform_window_minimized(PlatformWindow* w, bool minimized);
void platform_window_activated(PlatformWindow* w, bool active);
// The Qt key of a virtual key (tests inject keys through the widgets); 0 for none.
int platform_qt_key_of(WPARAM vk);
// Turns pending Qt events into messages and says whether one waits (never
// blocks). The waiting message is put in *msg when not null.
bool platform_message_waiting(MSG* msg);
