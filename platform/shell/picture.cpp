// A window's picture as a PNG file or a clipboard image (see picture.h).
#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "platform/base/atomic_file.h"
#include "platform/draw/gdi_bands.h"
#include "platform/picture.h"
#include "platform/window/window_shared.h"

namespace {

// True when w is a shown descendant of top (every window between shown too).
bool shownInside(const PlatformWindow* w, HWND top) {
  while (w != nullptr && w->parent != 0) {
    if (!w->visible) return false;
    if (w->parent == top) return true;
    w = platform_window(w->parent);
  }
  return false;
}

// The window's picture as it shows: its surface with the surfaces of its
// shown child windows (the panel's buttons) over it.
QImage composed(HWND hWnd) {
  gdi_flush_bands();
  PlatformWindow* top = platform_window(hWnd);
  if (top == nullptr) return QImage();
  QImage img = top->surface;   // shared: painting the children on it detaches it
  const qreal dpr = platform_dpr(top);
  QPainter painter;
  for (HWND h : platform_windows()) {
    const PlatformWindow* w = platform_window(h);
    if (!shownInside(w, hWnd) || w->surface.isNull()) continue;
    if (!painter.isActive()) painter.begin(&img);
    const QPoint at = w->client->mapTo(top->client, QPoint(0, 0));
    QImage child = w->surface;
    child.setDevicePixelRatio(1.0);
    painter.drawImage(QPointF(at.x() * dpr, at.y() * dpr), child);
  }
  return img;
}

// The pixels of `area`, clipped to the window; a null image when none.
QImage pixels(HWND hWnd, const RECT& area) {
  QImage all = composed(hWnd);
  all.setDevicePixelRatio(1.0);   // a file and the clipboard take device pixels
  const QRect r = QRect(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1))
                      .intersected(all.rect());
  if (r.isEmpty()) return QImage();
  return r == all.rect() ? all : all.copy(r);
}

constexpr int kMostPaletteColours = 256;
constexpr mode_t kNewPictureMode = 0666;   // less the umask, as any new file
// zlib's level for the PNG: a picture of a few flat colours packs nearly as
// well at the fastest level as at the default, in a fraction of the time.
constexpr int kPngQuality = 80;   // Qt maps it to zlib level (100 - q) * 9 / 91, here 1

// The same picture with a palette when it has at most 256 colours (the
// LCD has two, the panel a few more): the PNG is then a fraction of the
// size and is written in about half the time, pixel for pixel the same.
// Otherwise the picture as it is.
QImage withPalette(const QImage& img) {
  const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  QList<QRgb> table;
  QImage out(rgb.size(), QImage::Format_Indexed8);
  QRgb last = 0;
  int lastIndex = -1;
  const int width = rgb.width();
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* row = out.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const QRgb c = in[x];
      if (lastIndex < 0 || c != last) {
        lastIndex = static_cast<int>(table.indexOf(c));
        if (lastIndex < 0) {
          if (table.size() == kMostPaletteColours) return img;
          table.append(c);
          lastIndex = static_cast<int>(table.size()) - 1;
        }
        last = c;
      }
      row[x] = static_cast<uchar>(lastIndex);
    }
  }
  out.setColorTable(table);
  return out;
}

}   // namespace

bool SavePicture(HWND hWnd, const RECT& area, const std::string& path, std::string* error) {
  const QImage img = pixels(hWnd, area);
  if (img.isNull()) {
    if (error != nullptr) *error = "nothing to save";
    return false;
  }
  // Made whole in memory first, so that writing the file is one checked
  // step that leaves the file there as it was when it fails.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(kPngQuality);
  if (!writer.write(withPalette(img))) {
    if (error != nullptr) *error = path + ": " + writer.errorString().toStdString();
    return false;
  }
  std::string why;
  if (!platform_files::WriteWholeFile(
          path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
          kNewPictureMode, &why)) {
    if (error != nullptr) *error = path + ": " + why;
    return false;
  }
  return true;
}

bool CopyPicture(HWND hWnd, const RECT& area) {
  const QImage img = pixels(hWnd, area);
  QClipboard* clip = QGuiApplication::clipboard();
  if (img.isNull() || clip == nullptr) return false;
  clip->setImage(img);
  return true;
}
