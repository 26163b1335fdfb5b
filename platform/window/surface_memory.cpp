// Memory for window surfaces (see surface_memory.h).
//
// A surface is one large block. glibc serves large blocks with mmap and
// returns them on free, but by default it raises that threshold to the size
// of each mapped block freed, so after a few resizes later surfaces (and
// Qt's own backing store) come from the heap and stay resident once freed:
// a resize storm left the program twice its size. A fixed threshold keeps
// every large block mapped, and the memory goes back when the window shrinks.
#include "platform/window/surface_memory.h"

#include <algorithm>
#include <cstdint>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/base/diagnostics.h"
#include "platform/window/window_shared.h"

namespace {

// Blocks from this size up are mapped of their own (glibc's starting value).
constexpr int kMapThresholdBytes = 128 * 1024;
constexpr std::size_t kBytesPerPixel = 4;

std::size_t g_limitBytes = 0;   // tests: larger surfaces fail (0: no limit)
bool g_capSaid = false;
bool g_shortSaid = false;

void fixMapThreshold() {
#if defined(__GLIBC__)
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
    return true;
  }();
  (void)done;
#endif
}

QImage tryAllocate(int width, int height) {
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                            kBytesPerPixel;
  if (g_limitBytes != 0 && bytes > g_limitBytes) return QImage();
  // QImage answers a failed allocation with a null image, not an exception.
  return QImage(width, height, QImage::Format_RGB32);
}

void resetNotes() {
  g_limitBytes = 0;
  g_capSaid = g_shortSaid = false;
}

void hookReset() {
  static const bool hooked = [] {
    platform_add_reset_hook(resetNotes);
    return true;
  }();
  (void)hooked;
}

}   // namespace

QSize platform_capped_surface_size(int width, int height) {
  hookReset();
  width = std::max(width, 0);
  height = std::max(height, 0);
  const QSize capped(std::min(width, kMaxSurfaceSide), std::min(height, kMaxSurfaceSide));
  if ((capped.width() != width || capped.height() != height) && !g_capSaid) {
    g_capSaid = true;
    platform_diagnose("a window of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is drawn in its top left " + std::to_string(capped.width()) + " x " +
                      std::to_string(capped.height()) + " only (a surface is at most " +
                      std::to_string(kMaxSurfaceSide) + " x " + std::to_string(kMaxSurfaceSide) +
                      ")");
  }
  return capped;
}

QImage platform_allocate_surface(int width, int height) {
  hookReset();
  fixMapThreshold();
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) return QImage();
  const int wantW = width, wantH = height;
  const QSize capped = platform_capped_surface_size(width, height);
  width = capped.width();
  height = capped.height();
  QImage image = tryAllocate(width, height);
  while (image.isNull() && (width > 1 || height > 1)) {
    width = std::max(width / 2, 1);
    height = std::max(height / 2, 1);
    image = tryAllocate(width, height);
  }
  if (image.isNull()) return QImage();
  if (!g_shortSaid && (width != capped.width() || height != capped.height())) {
    g_shortSaid = true;
    platform_diagnose("not enough memory for a window of " + std::to_string(wantW) + " x " +
                      std::to_string(wantH) + " pixels; drawing its top left " +
                      std::to_string(width) + " x " + std::to_string(height));
  }
  return image;
}

void platform_set_surface_limit(std::size_t bytes) {
  hookReset();
  g_limitBytes = bytes;
}
