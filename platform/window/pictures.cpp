// Bitmaps and icons from the registered pixel maps: LoadBitmap makes a GDI
// bitmap (a memory context can select it and BitBlt copies it), LoadIcon a
// picture sampled down from its bitmap, kept for the program's lifetime
// as icons were on the old system (the same id gives the same handle).
#include <QImage>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/menus.h"
#include "platform/resource_types.h"
#include "platform/window/window_shared.h"

namespace {

// The largest side a pixel map may have: resources are small pictures, and
// a wrong width in a table must not allocate without bound.
constexpr int kMaxPictureSide = 1024;
constexpr int kPaletteSize = 16;

bool resourceId(const char* name, UINT* id) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return false;
  *id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  return true;
}

// Palette index of a pixel map character, -1 for none.
int paletteIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

const BITMAPRESOURCE* findBitmap(UINT id) {
  const RESOURCETABLES* t = platform_resources();
  if (t == nullptr || t->bitmaps == nullptr) return nullptr;
  for (int i = 0; i < t->bitmapCount; ++i)
    if (t->bitmaps[i].id == id) return &t->bitmaps[i];
  return nullptr;
}

const ICONRESOURCE* findIcon(UINT id) {
  const RESOURCETABLES* t = platform_resources();
  if (t == nullptr || t->icons == nullptr) return nullptr;
  for (int i = 0; i < t->iconCount; ++i)
    if (t->icons[i].id == id) return &t->icons[i];
  return nullptr;
}

void complain(UINT id, const char* what) {
  std::fprintf(stderr, "tellurix: bitmap resource %u: %s\n", id, what);
}

// The picture of a pixel map; null (with a line on stderr) when the map is
// malformed, so a broken table shows as a missing picture, never as a crash.
QImage pictureOf(const BITMAPRESOURCE& b) {
  if (b.width <= 0 || b.height <= 0 || b.width > kMaxPictureSide || b.height > kMaxPictureSide) {
    complain(b.id, "size out of range");
    return QImage();
  }
  if (b.rows == nullptr || b.palette == nullptr) {
    complain(b.id, "no rows or no palette");
    return QImage();
  }
  QImage image(b.width, b.height, QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  QRgb palette[kPaletteSize];
  for (int i = 0; i < kPaletteSize; ++i)
    palette[i] = qRgb(GetRValue(b.palette[i]), GetGValue(b.palette[i]), GetBValue(b.palette[i]));
  for (int y = 0; y < b.height; ++y) {
    const char* row = b.rows[y];
    if (row == nullptr || std::strlen(row) != static_cast<std::size_t>(b.width)) {
      complain(b.id, "a row is missing or not as long as the width");
      return QImage();
    }
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < b.width; ++x) {
      const int index = paletteIndex(row[x]);
      if (index < 0) {
        complain(b.id, "a pixel is not a palette index 0-9, A-F");
        return QImage();
      }
      out[x] = palette[index];
    }
  }
  return image;
}

struct LoadedIcon {
  const RESOURCETABLES* tables;   // the tables it came from
  UINT id;
  QImage image;
};
std::vector<LoadedIcon> g_icons;   // HICON n is g_icons[n - 1]

}   // namespace

HBITMAP LoadBitmap(HINSTANCE instance, const char* name) {
  (void)instance;   // one program, one table
  UINT id = 0;
  if (!resourceId(name, &id)) return 0;
  const BITMAPRESOURCE* b = findBitmap(id);
  if (b == nullptr) return 0;
  const QImage image = pictureOf(*b);
  return image.isNull() ? 0 : platform_create_bitmap(image);
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
  (void)instance;
  UINT id = 0;
  if (!resourceId(name, &id)) return 0;
  const RESOURCETABLES* tables = platform_resources();
  for (std::size_t i = 0; i < g_icons.size(); ++i)
    if (g_icons[i].tables == tables && g_icons[i].id == id) return static_cast<HICON>(i + 1);
  const ICONRESOURCE* icon = findIcon(id);
  constexpr std::size_t kMaxIcons = 0xFFFE;
  if (icon == nullptr || g_icons.size() >= kMaxIcons) return 0;
  if (icon->size <= 0 || icon->size > kMaxPictureSide) return 0;
  const BITMAPRESOURCE* b = findBitmap(icon->bitmapId);
  if (b == nullptr) return 0;
  const QImage picture = pictureOf(*b);
  if (picture.isNull()) return 0;
  // Every icon pixel is the bitmap pixel at the same relative place.
  QImage image(icon->size, icon->size, QImage::Format_RGB32);
  for (int y = 0; y < icon->size; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    const auto* in = reinterpret_cast<const QRgb*>(
        picture.constScanLine(y * picture.height() / icon->size));
    for (int x = 0; x < icon->size; ++x) out[x] = in[x * picture.width() / icon->size];
  }
  g_icons.push_back({tables, id, image});
  return static_cast<HICON>(g_icons.size());
}

QImage platform_icon_image(HICON icon) {
  if (icon == 0 || icon > g_icons.size()) return QImage();
  return g_icons[icon - 1].image;
}
