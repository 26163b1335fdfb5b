// Writes an icon from LoadIcon as a PNG scaled by whole pixels (icon_export.h).
#include "platform/icon_export.h"

#include <QImage>
#include <QImageWriter>

#include "platform/window/window_shared.h"

bool SaveIconPng(HICON icon, int side, const char* path, std::string* error) {
  const QImage image = platform_icon_image(icon);
  if (image.isNull()) {
    *error = "no such icon";
    return false;
  }
  const int own = image.width();
  if (side <= 0 || side > kMaxExportedIconSide || side % own != 0) {
    // Appended piece by piece: GCC 12 at -O3 misreads "..." + to_string() as an overlapping copy.
    std::string why = "size ";
    why += std::to_string(side);
    why += " is not a whole multiple of the icon's ";
    why += std::to_string(own);
    why += " pixels, or above ";
    why += std::to_string(kMaxExportedIconSide);
    *error = why;
    return false;
  }
  const int factor = side / own;
  QImage out(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y / factor));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < side; ++x) row[x] = in[x / factor];
  }
  QImageWriter writer(QString::fromLocal8Bit(path), "png");
  if (!writer.write(out)) {
    *error = writer.errorString().toStdString();
    return false;
  }
  return true;
}
