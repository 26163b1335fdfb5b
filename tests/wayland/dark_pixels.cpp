// Counts the pixels that were light in one screenshot and are dark in a
// later one of the same screen: how much the program drew in between,
// wherever the compositor put its window.
//   wayland_dark_pixels BEFORE.png AFTER.png   -> prints the count
//   wayland_dark_pixels SHOT.png               -> prints its light pixels
// Exit status 0 with the count, 2 when a picture cannot be read or the two
// differ in size.
#include <QImage>

#include <cstdio>

namespace {
constexpr int kLight = 160;   // grey level a white LCD pixel is above
constexpr int kDark = 96;     // grey level a drawn black pixel is below
constexpr int kBadInput = 2;
}   // namespace

int main(int argc, char** argv) {
  if (argc == 2) {   // the light pixels of one screenshot: is the window up?
    const QImage shot = QImage(argv[1]).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
      std::fprintf(stderr, "wayland_dark_pixels: cannot read %s\n", argv[1]);
      return kBadInput;
    }
    long light = 0;
    for (int y = 0; y < shot.height(); ++y) {
      const auto* p = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      for (int x = 0; x < shot.width(); ++x) light += qGray(p[x]) > kLight ? 1 : 0;
    }
    std::printf("%ld\n", light);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: wayland_dark_pixels BEFORE.png AFTER.png | SHOT.png\n");
    return kBadInput;
  }
  const QImage before = QImage(argv[1]).convertToFormat(QImage::Format_RGB32);
  const QImage after = QImage(argv[2]).convertToFormat(QImage::Format_RGB32);
  if (before.isNull() || after.isNull() || before.size() != after.size()) {
    std::fprintf(stderr, "wayland_dark_pixels: cannot compare %s and %s\n", argv[1], argv[2]);
    return kBadInput;
  }
  long count = 0;
  for (int y = 0; y < after.height(); ++y) {
    const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* a = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    for (int x = 0; x < after.width(); ++x) {
      if (qGray(b[x]) > kLight && qGray(a[x]) < kDark) ++count;
    }
  }
  std::printf("%ld\n", count);
  return 0;
}
