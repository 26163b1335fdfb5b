// Handing drawn surface pixels to the window system straight through the
// top-level's backing store, without a widget repaint.
//
// Asking Qt to update the client widget costs a posted update request, a
// walk of the widget tree, a paint event with a fresh QPainter and a
// scaled-image draw for every showing; at the line rate, with a showing a
// display frame, that was most of Qt's share of the program's time. The
// surface already holds the final pixels, in the backing store's own pixel
// layout, so they are copied row by row into the backing store and flushed
// (on X, put into the window directly: present_x11.cpp).
// Whatever cannot take this way (a scaled screen, a backing store of
// another layout or not yet sized to the window, the parts of the client
// under its child widgets, a child window's client) is left to Qt's update.
#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstring>

#include "platform/gdi_bands.h"
#include "platform/internal.h"
#include "platform/present.h"
#include "platform/present_x11.h"

namespace {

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

}  // namespace

QRegion platform_present_direct(PlatformWindow* w, const QRegion& region) {
  if (w == nullptr || region.isEmpty() || w->surface.isNull()) return region;
  gdi_flush_bands_for(&w->surface);   // drawing held back reaches the surface first
  if (platform_dpr(w) != 1.0) return region;
  QBackingStore* store = nullptr;
  QImage* image = storeImageFor(w, &store);
  if (image == nullptr) return region;

  // Child widgets draw over the client: their parts stay with Qt.
  QRegion covered;
  for (QObject* o : w->client->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child != nullptr && child->isVisible() && !child->isWindow()) covered += child->geometry();
  }
  const QRegion own = region.intersected(w->surface.rect()).subtracted(covered);
  if (own.isEmpty()) return region;

  // Drawing held back to be done band by band reaches the surface first.
  gdi_flush_bands_for(&w->surface);
  const QPoint at = w->client->mapTo(w->frame, QPoint(0, 0));
  const QRegion inStore = own.translated(at).intersected(image->rect());
  store->beginPaint(inStore);
  // beginPaint may hand out a new image (a resize pending in the platform).
  QPaintDevice* device = store->paintDevice();
  if (device != image || image->size() != store->size()) {
    store->endPaint();
    return region;
  }
  for (const QRect& r : inStore) {
    const QRect source = r.translated(-at);
    const std::size_t bytes = static_cast<std::size_t>(r.width()) * 4;
    for (int y = 0; y < r.height(); ++y) {
      std::memcpy(image->scanLine(r.y() + y) + static_cast<std::size_t>(r.x()) * 4,
                  w->surface.constScanLine(source.y() + y) + static_cast<std::size_t>(source.x()) * 4,
                  bytes);
    }
  }
  store->endPaint();
  // The backing store holds the pixels for Qt's own flushes (an exposed
  // window); the window itself takes them by the cheapest way there is.
  if (!platform_x11_put(w->frame, w->surface, inStore, at)) store->flush(inStore, w->frame->windowHandle());
  return region.subtracted(inStore.translated(-at));
}
