// What the window core offers the rest of the platform: the window record
// behind every HWND and the Qt widgets that carry it, the queue's helpers
// and the modal loop, the menu-bar slot of a top-level window, and the
// icons and resource tables. Never included outside platform/ (the system
// sees only platform.h); tests may include it to reach the Qt side of a
// window.
//
// Sections:
//   1. Window records and their widgets
//   2. The queue: posting, waking, the modal loop
//   3. The menu bar and its keys
//   4. Icons and resources
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/reset.h"
#include "platform/draw/gdi_shared.h"
#include "platform/resource_types.h"
#include "platform/types.h"

class QTimer;

// ===========================================================================
// 1. Window records and their widgets
// ===========================================================================

// A registered window class. Names compare without regard to case.
struct PlatformClass {
  ATOM atom = 0;
  std::string name;            // as registered
  WNDCLASS wc{};               // lpszClassName/lpszMenuName point into the strings here
  std::string menuName;        // "" when the class names no menu or an integer one
  std::uintptr_t menuId = 0;   // integer menu resource, 0 when none or named
  bool predefined = false;     // "BUTTON": survives ResetPlatform
};

struct PlatformTimer {
  UINT id = 0;
  QTimer* timer = nullptr;    // owned; only marks the timer due
  bool due = false;           // one WM_TIMER waits (never more than one)
  std::uint64_t dueSeq = 0;   // order in which timers came due
};

// One window. Every window has a client widget holding its surface; a
// top-level window also has a frame widget (the Qt top-level) with the
// client below an optional menu bar, so the client rectangle excludes the
// menu bar as the system expects.
struct PlatformWindow {
  HWND hwnd = 0;
  const PlatformClass* cls = nullptr;
  WNDPROC proc = nullptr;
  LONG style = 0;
  HWND parent = 0;    // 0 for a top-level window
  int children = 0;   // live windows whose parent this is
  UINT id = 0;        // child identifier (hMenu of CreateWindow for a child)
  HMENU menu = 0;     // menu of a top-level window (set by the menu code)
  std::string title;
  std::vector<std::uintptr_t> words;             // one per 2 bytes of cbWndExtra
  std::map<std::string, std::uintptr_t> props;   // atoms are kept as "#<number>"

  QWidget* frame = nullptr;         // top-level: the Qt window; child: same as client
  QWidget* client = nullptr;        // the client area; owns no surface itself
  QWidget* menuBar = nullptr;       // set through platform_set_menu_bar, owned by frame
  QWidget* statusStrip = nullptr;   // the link-status strip below the client, owned by frame
  int statusStripHeight = 0;        // its height, logical pixels

  QImage surface;   // client size in device pixels, Format_RGB32
  // A child that was never shown nor drawn on holds no pixels yet: its
  // surface is made, at this size, when it is first shown or drawn on
  // (platform_make_surface); `surface` is null meanwhile.
  QSize surfaceToMake;
  bool surfaceWaits = false;
  QRegion update;             // device pixels; empty when nothing to paint
  bool eraseNeeded = false;   // some invalidation asked for erasing
  QRegion toShow;             // asked to be shown, waiting for the next display frame
  // Top-level: parts of Qt's backing store older than the surface, where the
  // window system was handed the pixels directly (backing-store pixels),
  // with where the client lay in the store and the store's size then.
  QRegion storeBehind;
  QPoint storeBehindAt;
  QSize storeBehindSize;

  // platform_dpr's answer, kept until the window's screen or that
  // screen's dots per inch change (0: none kept).
  mutable qreal dprKept = 0;

  int reportedWidth = -1;   // client size last told by WM_SIZE (-1: never)
  int reportedHeight = -1;
  bool visible = false;   // our own flag (ShowWindow), not Qt's
  bool enabled = true;
  bool active = false;   // top-level: activation last reported
  bool shownOnce = false;
  bool wasMinimized = false;
  bool destroying = false;

  std::vector<PlatformTimer> timers;

  // Predefined button class state.
  bool buttonPressed = false;     // shown pressed (held with the pointer over it, or the space bar)
  bool buttonTracking = false;    // the left button went down on it and is held
  bool buttonSpaceDown = false;   // the space bar went down on it

  // Accessibility and dialog controls.
  std::string accessibleName;   // set by SetAccessibleName; "" follows the text
  int controlKind = -1;         // DialogItemKind of a dialog control; -1 for other windows
};

// The record of a live window, or null.
PlatformWindow* platform_window(HWND hWnd);
// Live windows in creation order (parents before their children).
std::vector<HWND> platform_windows();
// The same list itself, for a walk in which no window is made or destroyed
// (a copy a call adds up where every line the host sends walks it).
const std::vector<HWND>& platform_window_order();
// The Qt widget behind a window: the client area (where the system draws).
// Null for a dead window.
QWidget* platform_widget(HWND hWnd);
// The Qt top-level (frame) widget of a top-level window; for a child, its client.
QWidget* platform_frame_widget(HWND hWnd);
// The window whose client or frame widget this is, or 0.
HWND platform_hwnd_of(const QWidget* widget);
// Puts a menu bar (any QWidget, normally a QMenuBar) above the client area
// of a top-level window. The frame takes ownership; null removes it. The
// client is laid out again and gets WM_SIZE if its size changed.
void platform_set_menu_bar(HWND hWnd, QWidget* menuBar);
// Device pixels per logical Qt pixel of the window's screen.
qreal platform_dpr(const PlatformWindow* w);
// Brings the surface and WM_SIZE in line with the client widget's size.
void platform_sync_client_size(PlatformWindow* w);
// Height in logical pixels of the window's status strip (0 when it has none).
int platform_status_strip_height(const PlatformWindow* w);

// Calls a window procedure, telling the delivery observer first
// (window_impl.h). 0 for a dead window.
LRESULT platform_call_proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ===========================================================================
// 2. The queue: posting, waking, the modal loop
// ===========================================================================

// Key state captured with an input message and restored when it is taken
// from the queue, so GetKeyState answers for the message being handled.
struct PlatformKeyState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  int typed = -1;   // byte the key typed (Windows-1252), -1: none
};

// Posts an input message with the key state it was made under.
void platform_post_input(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                         const PlatformKeyState& keys, POINT pt);
// Wakes a GetMessage or PeekMessage that waits inside Qt's event loop (for
// code that makes a message due without posting it).
void platform_wake();
// Drops every posted message for a window (it is being destroyed).
void platform_drop_messages(HWND hWnd);
// Runs our own message loop (GetMessage, TranslateMessage, DispatchMessage)
// with the owner disabled until *done becomes true or WM_QUIT arrives (which
// is posted again for the outer loop). Returns false when WM_QUIT ended it.
// Qt's exec() is never used: it would starve our queue, and the system
// expects serial data to be read and painted while a box is up.
bool platform_run_modal(HWND owner, const bool* done);

// ===========================================================================
// 3. The menu bar and its keys
// ===========================================================================

// Called by CreateWindow for a top-level window before WM_CREATE, with the
// class's menu name (or MAKEINTRESOURCE id) and the hMenu argument; it may
// build a menu bar (platform_set_menu_bar) and returns the window's HMENU.
using PlatformMenuHook = HMENU (*)(HWND hWnd, const char* classMenu, HMENU given);
void platform_set_menu_hook(PlatformMenuHook hook);
HMENU platform_window_menu(HWND hWnd);

// Hands the keyboard back from the menu bar of top-level window hWnd, when
// the bar holds it, to the window that had the focus before (hWnd when that
// one is gone): a menu closed, by Escape or by a click elsewhere, leaves
// the keys to the window, never to the bar.
void platform_keys_back_from_menu_bar(HWND hWnd);

// ===========================================================================
// 4. Icons and resources
// ===========================================================================

// The picture of an icon from LoadIcon (its size square), or null.
QImage platform_icon_image(HICON icon);
// The registered resource tables, or null.
const RESOURCETABLES* platform_resources();
