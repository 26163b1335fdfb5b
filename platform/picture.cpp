// A window's picture as a PNG file or a clipboard image (see picture.h).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "platform/internal.h"
#include "platform/picture.h"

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
  PlatformWindow* top = platform_window(hWnd);
  if (top == nullptr) return QImage();
  QImage img = top->surface.copy();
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
  return all.copy(r);
}

}  // namespace

bool SavePicture(HWND hWnd, const RECT& area, const std::string& path, std::string* error) {
  const QImage img = pixels(hWnd, area);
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
  const QImage img = pixels(hWnd, area);
  QClipboard* clip = QGuiApplication::clipboard();
  if (img.isNull() || clip == nullptr) return false;
  clip->setImage(img);
  return true;
}
