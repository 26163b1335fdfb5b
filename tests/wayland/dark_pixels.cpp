// Counts the pixels that were light in one screenshot and are dark in a
// later one of the same screen: how much the program drew in between,
// wherever the compositor put its window.
//   wayland_dark_pixels BEFORE.png AFTER.png             -> prints the count
//   wayland_dark_pixels --changed BEFORE.png AFTER.png   -> counts the pixels
//       whose grey level moved by more than kChange either way (a window
//       mapped over the desktop)
// Exit status 0 with the count, 2 when a picture cannot be read or the two
// differ in size.
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kLight = 160;   // grey level a white LCD pixel is above
constexpr int kDark = 96;     // grey level a drawn black pixel is below
constexpr int kChange = 64;    // grey levels a mapped window moves a pixel by
constexpr int kBadInput = 2;
}  // namespace

int main(int argc, char** argv) {
  const bool changed = argc == 4 && std::strcmp(argv[1], "--changed") == 0;
  if (argc != 3 && !changed) {
    std::fprintf(stderr, "usage: wayland_dark_pixels [--changed] BEFORE.png AFTER.png\n");
    return kBadInput;
  }
  if (changed) ++argv;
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
      const int from = qGray(b[x]);
      const int to = qGray(a[x]);
      if (changed ? std::abs(to - from) > kChange : from > kLight && to < kDark) ++count;
    }
  }
  std::printf("%ld\n", count);
  return 0;
}
