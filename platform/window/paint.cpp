// Update regions and painting over persistent surfaces.
//
// Each window keeps its pixels in a QImage between paints; invalidating
// grows the window's update region (and those of the children it covers, as
// on the old system, where a parent's paint drew under its children);
// BeginPaint takes the region over into a fresh context (so invalidations
// made while painting are painted next time), EndPaint shows what was drawn:
// only the boxes the context drew in, not the whole region, since the host's
// lines invalidate the whole LCD and usually change a few pixels of it.
//
// Showing is paced: every paint brings the surface up to date at once, but
// Qt is asked to hand the drawn parts to the window system at most once a
// display frame (the first after a quiet spell at once). A host at the line
// rate paints up to a hundred times a second, and each flush to the X server
// costs far more than the drawing.
#include <QtMath>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/frame_clock.h"
#include "platform/base/taken_list.h"
#include "platform/draw/gdi_shared.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/window/present.h"
#include "platform/window/surface_memory.h"
#include "platform/window/window_impl.h"
#include "platform/windows.h"

namespace {

QRect rectOf(const RECT& r) {
  return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

RECT toRect(const QRect& r) {
  if (r.isEmpty()) return RECT{0, 0, 0, 0};
  return RECT{static_cast<std::int16_t>(r.left()), static_cast<std::int16_t>(r.top()),
              static_cast<std::int16_t>(r.right() + 1), static_cast<std::int16_t>(r.bottom() + 1)};
}

// Where a child's client area lies in its parent's client area (device
// pixels); dpr is the window's, which a child shares with its parent.
QRect childArea(const PlatformWindow* child, qreal dpr) {
  const QRect g = child->client->geometry();
  const QRect surface = platform_surface_rect(child);
  return QRect(qRound(g.x() * dpr), qRound(g.y() * dpr), surface.width(), surface.height());
}

// ---------------------------------------------------------------------------
// Pacing what is shown
// ---------------------------------------------------------------------------
std::uint64_t g_shownInFrame = 0;   // the frame in which Qt was last asked to show anything
PlatformShowObserver g_showObserver = nullptr;
bool g_shownOnce = false;
// A showing waits for the paints that were due with it (see scheduleShow).
bool g_showAfterPaints = false;

// Asks Qt to update the part of the client that holds these surface pixels.
void updateClient(PlatformWindow* w, const QRegion& asked) {
  const QRegion region = platform_present_direct(w, asked);
  if (region.isEmpty()) return;
  const qreal dpr = platform_dpr(w);
  if (dpr == 1.0) {
    w->client->update(region);
  } else {
    const QRect b = region.boundingRect();
    w->client->update(QRect(qFloor(b.x() / dpr), qFloor(b.y() / dpr), qCeil(b.width() / dpr) + 1,
                            qCeil(b.height() / dpr) + 1));
  }
}

// The windows whose toShow was empty when something was queued for them:
// the showing looks into their records only, not into every window's (the
// panel's buttons among them) at every frame. A handle may be stale or
// twice here; its window's toShow says whether anything waits.
std::vector<HWND> g_queuedToShow;

// Parents before children, in the order the windows were made.
void sortByCreation(std::vector<HWND>& windows) {
  if (windows.size() < 2) return;
  const std::vector<HWND>& order = platform_window_order();
  std::ranges::sort(windows, {},
                    [&order](HWND h) { return std::ranges::find(order, h) - order.begin(); });
}

void showWaiting() {
  bool shown = false;
  g_showAfterPaints = false;
  TakenList<HWND> queued(g_queuedToShow);
  sortByCreation(queued.items());
  platform_present_hold_flushes(true);
  for (HWND h : queued.items()) {
    PlatformWindow* w = platform_window(h);
    if (w == nullptr || w->toShow.isEmpty()) continue;
    if (w->client != nullptr) updateClient(w, w->toShow);
    w->toShow = QRegion();
    shown = true;
  }
  platform_present_hold_flushes(false);
  // Nothing to show leaves the frame's showing to what comes next.
  if (!shown) return;
  g_shownInFrame = platform_frame_now();
  g_shownOnce = true;
}

// At a tick. When a read is due in this frame (data waited while the port
// rested), what waits here is shown with what that read draws, at once;
// else the read's picture would wait a frame more behind it. Once only, so
// data the program leaves unread never holds the picture back.
bool g_heldForRead = false;

void showAtTick() {
  if (!g_heldForRead && platform_frame_read_expected()) {
    g_heldForRead = true;
    platform_at_next_frame(showAtTick);
    return;
  }
  g_heldForRead = false;
  showWaiting();
}

int g_paintsRunning = 0;   // PaintShowingHeld nesting
bool g_showHeld = false;   // something asked to be shown meanwhile

// Shows now when nothing was shown in this frame yet, else at its end.
// Other windows still waiting for their paints (a resize repaints the
// client and then each panel key) are painted in this same pass: the
// showing waits for the last of them, or the first part shown would take
// the frame's one showing and the rest would wait a whole frame behind it.
// The next tick shows it in any case, should those paints not come.
void scheduleShow() {
  if (g_paintsRunning > 0) {
    g_showHeld = true;
    return;
  }
  if (!g_shownOnce || platform_frame_now() != g_shownInFrame) {
    if (platform_window_to_paint(0) != 0) {
      g_showAfterPaints = true;
      platform_at_next_frame(showAtTick);
      return;
    }
    showWaiting();
  } else {
    platform_at_next_frame(showAtTick);
  }
}

}   // namespace

void platform_show_waiting() { showWaiting(); }

PaintShowingHeld::PaintShowingHeld() { ++g_paintsRunning; }

PaintShowingHeld::~PaintShowingHeld() {
  // A paint that drew nothing may still be the last one a showing waits for.
  if (--g_paintsRunning > 0 || !(g_showHeld || g_showAfterPaints)) return;
  g_showHeld = false;
  scheduleShow();
}

PaintShowingFreed::PaintShowingFreed() : heldBefore_(g_paintsRunning) {
  g_paintsRunning = 0;
  if (!g_showHeld) return;
  g_showHeld = false;
  scheduleShow();
}

PaintShowingFreed::~PaintShowingFreed() { g_paintsRunning = heldBefore_; }

namespace {

QRect boundsOf(const QRect& r) { return r; }
QRect boundsOf(const QRegion& r) { return r.boundingRect(); }

// Area is a QRect or a QRegion: the host's every line invalidates one
// rectangle, and a region made for it costs an allocation or two. An
// inverted rectangle is empty, as in a region (QRect's & would turn it).
template <typename Area>
void invalidate(PlatformWindow* w, const Area& area, bool erase) {
  if (area.isEmpty()) return;
  const Area r = area.intersected(platform_surface_rect(w));
  if (r.isEmpty()) return;
  w->update += r;
  platform_note_paint_waits();
  if (erase) w->eraseNeeded = true;
  const QRect bounds = boundsOf(r);
  for (HWND h : platform_window_order()) {
    PlatformWindow* c = platform_window(h);
    if (c == nullptr || c->parent != w->hwnd || !c->visible) continue;
    const QRect childAt = childArea(c, platform_dpr(w));
    if (!childAt.intersects(bounds)) continue;
    const Area part = r.intersected(childAt);
    if (!part.isEmpty()) invalidate(c, part.translated(-childAt.topLeft()), erase);
  }
}

}   // namespace

void platform_invalidate(PlatformWindow* w, const QRegion& region, bool erase) {
  if (w != nullptr) invalidate(w, region, erase);
}

namespace {

bool g_surfacesWait = true;   // off: made at once (platform_make_surfaces_at_once)
bool g_waitHookAdded = false;

void makeSurface(PlatformWindow* w, int width, int height) {
  // Said for every window past the cap, shared with the X server or not.
  const QSize capped = platform_capped_surface_size(width, height);
  if (w->surface.size() == capped && !w->surface.isNull()) return;
  gdi_end_painter_on(&w->surface);
  COLORREF bg = RGB(255, 255, 255);
  if (w->cls != nullptr) platform_brush_color(w->cls->wc.hbrBackground, &bg);
  // A top-level's surface is shared with the X server where it can be, so
  // that showing it copies nothing. Else capped, or smaller still when
  // memory is short: what fits is drawn.
  QImage next = w->parent == 0 ? platform_present_surface(capped.width(), capped.height())
                               : QImage();
  if (next.isNull()) next = platform_allocate_surface(width, height);
  if (!next.isNull()) {
    // The old picture stays at the top left, the rest is the background:
    // each pixel is written once, which at full HD is a few milliseconds of
    // every resize.
    const QRect kept = w->surface.isNull() ? QRect() : next.rect().intersected(w->surface.rect());
    const std::size_t keptBytes = static_cast<std::size_t>(kept.width()) * 4;
    for (int y = 0; y < kept.height(); ++y)
      std::memcpy(next.scanLine(y), w->surface.constScanLine(y), keptBytes);
    const QRgb fill = gdi_rgb(bg);
    for (int y = 0; y < next.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(next.scanLine(y));
      std::fill(row + (y < kept.height() ? kept.width() : 0), row + next.width(), fill);
    }
  }
  w->surface = std::move(next);
  w->update = w->update.intersected(w->surface.rect());
}

}   // namespace

void platform_resize_surface(PlatformWindow* w, int width, int height) {
  // A child nobody has seen or drawn on yet (a panel's button while the
  // panel is hidden) keeps only its size: its pixels would be the
  // background, which its first showing paints anyway.
  if (g_surfacesWait && w->parent != 0 && !w->visible && !w->shownOnce && w->surface.isNull()) {
    w->surfaceWaits = true;
    w->surfaceToMake = QSize(std::clamp(width, 0, kMaxSurfaceSide),
                             std::clamp(height, 0, kMaxSurfaceSide));
    w->update = w->update.intersected(QRect(QPoint(0, 0), w->surfaceToMake));
    return;
  }
  w->surfaceWaits = false;
  makeSurface(w, width, height);
}

void platform_make_surfaces_at_once(bool atOnce) {
  if (!g_waitHookAdded) {
    g_waitHookAdded = true;
    platform_add_reset_hook([] { g_surfacesWait = true; });
  }
  g_surfacesWait = !atOnce;
}

void platform_make_surface(PlatformWindow* w) {
  if (w == nullptr || !w->surfaceWaits) return;
  w->surfaceWaits = false;
  makeSurface(w, w->surfaceToMake.width(), w->surfaceToMake.height());
}

QRect platform_surface_rect(const PlatformWindow* w) {
  return w->surfaceWaits ? QRect(QPoint(0, 0), w->surfaceToMake) : w->surface.rect();
}

void platform_release_surface(PlatformWindow* w) {
  gdi_end_painter_on(&w->surface);
  if (w->parent == 0) platform_present_forget();
  gdi_surface_gone(&w->surface);
}

void platform_observe_shows(PlatformShowObserver observer) { g_showObserver = observer; }

void platform_queue_show(PlatformWindow* w, const QRegion& region) {
  if (w == nullptr || w->client == nullptr || region.isEmpty()) return;
  if (g_showObserver != nullptr) g_showObserver(w->hwnd, region);
  if (w->toShow.isEmpty()) g_queuedToShow.push_back(w->hwnd);
  w->toShow += region;
}

void platform_show_surface(PlatformWindow* w, const QRegion& region) {
  if (w == nullptr || w->client == nullptr || region.isEmpty()) return;
  platform_queue_show(w, region);
  scheduleShow();
}

void platform_show_drawn(HDC hdc) {
  const QRegion drawn = gdi_dc_drawn(hdc);
  if (drawn.isEmpty()) return;
  platform_show_surface(platform_dc_window(hdc), drawn);
}

void InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  invalidate(w, rect ? rectOf(*rect) : platform_surface_rect(w), erase != 0);
}

void ValidateRect(HWND hWnd, const RECT* rect) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  if (rect == nullptr) w->update = QRegion();
  else w->update -= QRegion(rectOf(*rect));
  if (w->update.isEmpty()) w->eraseNeeded = false;
}

BOOL GetUpdateRect(HWND hWnd, RECT* rect, BOOL erase) {
  PlatformWindow* w = platform_window(hWnd);
  if (rect != nullptr) *rect = RECT{0, 0, 0, 0};
  if (w == nullptr || w->update.isEmpty()) return FALSE;
  if (rect != nullptr) *rect = toRect(w->update.boundingRect());
  if (erase && w->eraseNeeded) {
    HDC hdc = platform_paint_dc(hWnd, w->update);
    w->eraseNeeded = false;
    SendMessage(hWnd, WM_ERASEBKGND, hdc, 0);
    platform_show_drawn(hdc);
    platform_free_dc(hdc);
  }
  return TRUE;
}

namespace {
// Children of one window UpdateWindow lists on the stack (the panel has 23
// buttons); more go to the heap. The host's every line comes here, and a
// list made on the heap at each call was a twelfth of the receive path.
constexpr std::size_t kChildrenOnStack = 64;
}   // namespace

void UpdateWindow(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || !IsWindowVisible(hWnd)) return;
  if (!w->update.isEmpty()) SendMessage(hWnd, WM_PAINT, 0, 0);
  // The children as they are now: a paint may make or destroy windows, the
  // window itself included. Most have none, and are not looked through.
  w = platform_window(hWnd);
  if (w == nullptr || w->children == 0) return;
  HWND onStack[kChildrenOnStack];
  std::size_t count = 0;
  std::vector<HWND> more;   // allocates only when it is used
  for (HWND h : platform_window_order()) {
    const PlatformWindow* c = platform_window(h);
    if (c == nullptr || c->parent != hWnd) continue;
    if (count < kChildrenOnStack) onStack[count++] = h;
    else more.push_back(h);
  }
  for (std::size_t i = 0; i < count; ++i) UpdateWindow(onStack[i]);
  for (HWND h : more) UpdateWindow(h);
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps) {
  PlatformWindow* w = platform_window(hWnd);
  if (ps != nullptr) *ps = PAINTSTRUCT{};
  if (w == nullptr) return 0;
  platform_sync_client_size(w);
  w = platform_window(hWnd);
  if (w == nullptr) return 0;
  const QRegion region = w->update.intersected(w->surface.rect());
  const bool erase = w->eraseNeeded;
  w->update = QRegion();
  w->eraseNeeded = false;
  HDC hdc = platform_paint_dc(hWnd, region);
  if (hdc == 0) return 0;
  BOOL stillToErase = FALSE;
  if (erase) stillToErase = SendMessage(hWnd, WM_ERASEBKGND, hdc, 0) == 0 ? TRUE : FALSE;
  if (ps != nullptr) {
    ps->hdc = hdc;
    ps->fErase = stillToErase;
    ps->rcPaint = toRect(region.boundingRect());
  }
  return hdc;
}

void EndPaint(HWND hWnd, const PAINTSTRUCT* ps) {
  if (ps == nullptr) return;
  DcKind kind{};
  if (!gdi_dc_kind(ps->hdc, &kind) || kind != DcKind::Paint) return;
  // Shown where the context still draws into this window's surface (not
  // once the window let go of it).
  if (PlatformWindow* w = platform_window(hWnd);
      w != nullptr && gdi_dc_surface(ps->hdc) == &w->surface) {
    platform_show_surface(w, gdi_dc_drawn(ps->hdc));
  }
  platform_free_dc(ps->hdc);
}
