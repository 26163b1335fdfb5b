// A window's picture as a PNG file or a clipboard image (see picture.h).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include "platform/internal.h"
#include "platform/picture.h"

namespace {

// The pixels of `area`, clipped to the surface; a null image when none.
QImage Pixels(HWND hWnd, const RECT& area) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return QImage();
  const QRect r = QRect(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1))
                      .intersected(w->surface.rect());
  if (r.isEmpty()) return QImage();
  QImage img = w->surface.copy(r);
  img.setDevicePixelRatio(1.0);   // a file and the clipboard take device pixels
  return img;
}

}  // namespace

bool SavePicture(HWND hWnd, const RECT& area, const std::string& path, std::string* error) {
  const QImage img = Pixels(hWnd, area);
  if (img.isNull()) {
    if (error != nullptr) *error = "nothing to save";
    return false;
  }
  QImageWriter writer(QString::fromLocal8Bit(path.c_str()), "png");
  if (!writer.write(img)) {
    if (error != nullptr) *error = path + ": " + writer.errorString().toStdString();
    return false;
  }
  return true;
}

bool CopyPicture(HWND hWnd, const RECT& area) {
  const QImage img = Pixels(hWnd, area);
  QClipboard* clip = QGuiApplication::clipboard();
  if (img.isNull() || clip == nullptr) return false;
  clip->setImage(img);
  return true;
}
