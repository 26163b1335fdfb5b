// The direct put: the showing path of a top-level's client (the main
// window's LCD, a dialog's client area). Drawn surface pixels go to the
// window system without a widget repaint; child windows and Qt's own
// widgets are shown through Qt's backing store (docs/design.md, "How the
// picture reaches the screen").
//
// Asking Qt to update the client widget costs a posted update request, a
// walk of the widget tree, a paint event with a fresh QPainter and a
// scaled-image draw for every showing; at the line rate, with a showing a
// display frame, that was most of Qt's share of the program's time. The
// surface already holds the final pixels, in the backing store's own pixel
// layout, so on X they are put into the window directly (present_x11.cpp)
// and copied into the backing store only when Qt is about to show what the
// store holds; elsewhere they are copied row by row into it and flushed.
// Whatever cannot take this way (a scaled screen, a backing store of
// another layout or not yet sized to the window, the parts of the client
// under its child widgets, a child window's client) is left to Qt's update.
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstring>

#include "platform/draw/gdi_bands.h"
#include "platform/window/present.h"
#include "platform/window/window_shared.h"
#include "platform/x11/present_x11.h"

namespace {

PlatformDirectPut g_put = platform_x11_put;
// Parts of the store left behind the surface before they are brought up to
// date anyway, so that the region stays cheap to add to.
constexpr int kMaxBehindRects = 32;

// Backing-store layouts in which a surface pixel (0xffRRGGBB) is the same
// 32-bit word: an opaque pixel reads alike premultiplied or not.
bool takesSurfacePixels(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

// The top-level's backing store image, when the client of this window can
// be copied into it as it is; else null.
QImage* storeImageFor(const PlatformWindow* w, QBackingStore** storeOut) {
  if (w->parent != 0 || w->frame == nullptr || w->client == nullptr) return nullptr;
  if (!w->client->isVisible() || !w->frame->isVisible()) return nullptr;
  QWindow* window = w->frame->windowHandle();
  if (window == nullptr || !window->isExposed()) return nullptr;
  QBackingStore* store = w->frame->backingStore();
  if (store == nullptr || store->size() != w->frame->size()) return nullptr;
  QPaintDevice* device = store->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (image->devicePixelRatio() != 1.0 || !takesSurfacePixels(image->format())) return nullptr;
  if (image->size() != store->size()) return nullptr;
  *storeOut = store;
  return image;
}

// The part of `r` (client pixels) that no child widget lies over: theirs is
// shown by Qt with the child. Only the children that reach into r are taken
// out, so a panel of buttons beside the drawing costs no region arithmetic.
QRegion withoutChildren(const PlatformWindow* w, QRegion r) {
  for (QObject* o : w->client->children()) {
    if (r.isEmpty()) break;
    auto* child = qobject_cast<QWidget*>(o);
    if (child == nullptr || child->isWindow() || !child->isVisible()) continue;
    if (r.intersects(child->geometry())) r -= child->geometry();
  }
  return r;
}

// Copies the surface under `inStore` (store pixels; the client's top left
// at `at`) into the store's image. False, with nothing copied, when
// beginPaint hands out another image (a resize pending in the platform).
bool copyIntoStore(const PlatformWindow* w, QBackingStore* store, QImage* image,
                   const QRegion& inStore, QPoint at) {
  store->beginPaint(inStore);
  if (store->paintDevice() != image || image->size() != store->size()) {
    store->endPaint();
    return false;
  }
  for (const QRect& r : inStore) {
    const QRect source = r.translated(-at);
    const std::size_t bytes = static_cast<std::size_t>(r.width()) * 4;
    for (int y = 0; y < r.height(); ++y) {
      std::memcpy(
          image->scanLine(r.y() + y) + static_cast<std::size_t>(r.x()) * 4,
          w->surface.constScanLine(source.y() + y) + static_cast<std::size_t>(source.x()) * 4,
          bytes);
    }
  }
  store->endPaint();
  return true;
}

// The store's own parts of the client that are behind the surface, as they
// may be copied now: within the client and the store, not under a child.
QRegion behindNow(const PlatformWindow* w, const QImage* image) {
  const QRegion client =
      QRegion(w->surface.rect().translated(w->storeBehindAt)).intersected(image->rect());
  return withoutChildren(w, w->storeBehind.intersected(client).translated(-w->storeBehindAt))
      .translated(w->storeBehindAt);
}

// Brings the store up to date where the window was handed pixels directly.
// A store made anew (a resize) or a client moved in its frame is painted
// again by Qt from the surface anyway; a store that cannot be reached now
// is left to a repaint of the client.
void catchUp(PlatformWindow* w) {
  if (w->storeBehind.isEmpty()) return;
  QBackingStore* store = nullptr;
  QImage* image = w->surface.isNull() ? nullptr : storeImageFor(w, &store);
  if (image == nullptr) {
    if (w->client != nullptr) w->client->update();
  } else if (store->size() == w->storeBehindSize &&
             w->client->mapTo(w->frame, QPoint(0, 0)) == w->storeBehindAt) {
    gdi_flush_bands_for(&w->surface);
    copyIntoStore(w, store, image, behindNow(w, image),
                  w->storeBehindAt);   // else a resize is on its way
  }
  w->storeBehind = QRegion();
}

// Before Qt shows what its backing store holds for an exposed window, the
// store is brought up to date.
class ExposeWatch final : public QObject {
 public:
  ExposeWatch(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Expose) {
      if (PlatformWindow* w = platform_window(hwnd_)) catchUp(w);
    }
    return false;
  }

 private:
  HWND hwnd_;
};

void watchExposes(PlatformWindow* w) {
  QWindow* window = w->frame->windowHandle();
  if (window->findChild<ExposeWatch*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  window->installEventFilter(new ExposeWatch(w->hwnd, window));
}

}   // namespace

void platform_set_direct_put(PlatformDirectPut put) {
  g_put = put != nullptr ? put : platform_x11_put;
}

QImage platform_present_surface(int width, int height) {
  return platform_x11_shared_surface(width, height);
}
void platform_present_hold_flushes(bool hold) { platform_x11_hold_flushes(hold); }
void platform_present_forget() { platform_x11_forget(); }

QRegion platform_present_direct(PlatformWindow* w, const QRegion& region) {
  if (w == nullptr || region.isEmpty() || w->surface.isNull()) return region;
  gdi_flush_bands_for(&w->surface);   // drawing held back reaches the surface first
  if (platform_dpr(w) != 1.0) return region;
  QBackingStore* store = nullptr;
  QImage* image = storeImageFor(w, &store);
  if (image == nullptr) return region;

  const QRegion own = withoutChildren(w, region.intersected(w->surface.rect()));
  if (own.isEmpty()) return region;
  const QPoint at = w->client->mapTo(w->frame, QPoint(0, 0));
  const QRegion inStore = own.translated(at).intersected(image->rect());
  if (at != w->storeBehindAt || store->size() != w->storeBehindSize) {
    catchUp(w);
    w->storeBehindAt = at;
    w->storeBehindSize = store->size();
  }

  // The window takes the pixels by the cheapest way there is. The backing
  // store, which Qt shows as it is when the window is exposed, is brought
  // up to date later: at the next expose, or with the next showing that
  // goes through it.
  if (w->storeBehind.rectCount() < kMaxBehindRects && g_put(w->frame, w->surface, inStore, at)) {
    if (w->storeBehind.isEmpty()) watchExposes(w);
    w->storeBehind += inStore;
    return region.subtracted(inStore.translated(-at));
  }
  const QRegion copied = inStore.united(behindNow(w, image));
  if (!copyIntoStore(w, store, image, copied, at)) return region;
  w->storeBehind = QRegion();
  if (!g_put(w->frame, w->surface, inStore, at)) store->flush(inStore, w->frame->windowHandle());
  return region.subtracted(inStore.translated(-at));
}
