// The test hooks of the picture menu: a right click, and pictures read back
// from the clipboard and from files (the menu's and the Save dialog's
// answers are in testing_modal.cpp).
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>

#include "platform/testing/testing.h"
#include "platform/window/window_shared.h"

namespace tlrx_test {
namespace {

void sendRight(HWND hWnd, QEvent::Type type, int x, int y) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  const qreal dpr = platform_dpr(w);
  // Callers give device pixels while Qt events use logical ones, so at a ratio of 1.5 the point
  // 300, 150 is sent as 200, 100.
  const QPointF local(x / dpr, y / dpr);
  const QPointF global = w->client->mapToGlobal(local);
  // The held set describes the state after the event, so the right button is in it for a press and
  // gone for a release.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton;
  QMouseEvent e(type, local, global, Qt::RightButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w->client, &e);
}

}   // namespace

void RightClick(HWND hWnd, int x, int y) {
  sendRight(hWnd, QEvent::MouseButtonPress, x, y);
  sendRight(hWnd, QEvent::MouseButtonRelease, x, y);
}

namespace {

// Writes the pixels row by row from the top, so pixel x, y is at index y * width + x. On failure
// the outputs keep their old values.
bool rows(const QImage& source, int* width, int* height, std::vector<unsigned>* pixels) {
  // One 32-bit format for every source lets the loop read each row as QRgb values. A null source
  // stays null.
  const QImage img = source.convertToFormat(QImage::Format_RGB32);
  if (img.isNull()) return false;
  *width = img.width();
  *height = img.height();
  pixels->clear();
  pixels->reserve(static_cast<std::size_t>(img.width()) * static_cast<std::size_t>(img.height()));
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    // The unused top byte is cleared, so tests can compare with plain 0xRRGGBB numbers.
    for (int x = 0; x < img.width(); ++x) pixels->push_back(line[x] & 0x00FFFFFFu);
  }
  return true;
}

}   // namespace

bool ClipboardPicture(int* width, int* height, std::vector<unsigned>* pixels) {
  QClipboard* clip = QGuiApplication::clipboard();
  return clip != nullptr && rows(clip->image(), width, height, pixels);
}

// A file that is absent or cannot be decoded loads as a null image and gives false.
bool ReadPicture(const std::string& path, int* width, int* height, std::vector<unsigned>* pixels) {
  return rows(QImage(QString::fromLocal8Bit(path.c_str())), width, height, pixels);
}

}   // namespace tlrx_test
