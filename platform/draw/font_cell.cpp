// The cell-height search over pixel sizes (font_cell.h).
//
// A font engine loaded for a pixel size costs a fontconfig match and the
// engine's set-up, half a millisecond or more each, and a search tries
// several sizes. So one engine is loaded, at a first guess, and every size
// the search tries is measured on copies of that engine at other sizes
// (QRawFont), which share its face and skip the match. The caller loads
// the size found anyway; when the guess was right, that is the only engine
// made. A copy keeps its engine's face and settings, so its cell is the
// one an engine of that size has wherever the font's settings do not
// change with the size. The engine of the size found is checked against
// its copy; where they differ, or a copy cannot be made (a bitmap face),
// the copies are not trusted and the search is walked again with an engine
// for each size tried.
#include "platform/draw/font_cell.h"

#include <QFontMetrics>
#include <QRawFont>

#include <algorithm>
#include <map>

namespace {

// The first guess: a cell of the fixed-pitch face the program installs
// (Liberation Mono, whose cell the terminal's font searches at start-up),
// in font units, over its em. Other faces' cells are within a tenth of it;
// a wrong guess costs one engine more, never a different size.
constexpr int kGuessCellUnits = 1705 + 615;
constexpr int kGuessEmUnits = 2048;

// The largest size whose cell fits, walking from a guess made from the cell
// at the requested height itself: down while too tall, then up while the
// next size still fits.
template <typename CellAt>
int walk(int cell, int maxPixelSize, CellAt cellAt) {
  const int first = std::max(1, cellAt(cell));
  int px = std::clamp((cell * cell + first - 1) / first, 1, maxPixelSize);
  while (px > 1 && cellAt(px) > cell) --px;
  while (px < maxPixelSize && cellAt(px + 1) <= cell) ++px;
  return px;
}

int engineCellAt(QFont f, int px) {
  f.setPixelSize(px);
  return QFontMetrics(f).height();
}

}   // namespace

int platform_pixel_size_for_cell(QFont f, int cell, int maxPixelSize) {
  maxPixelSize = std::max(maxPixelSize, 1);
  cell = std::clamp(cell, 1, maxPixelSize);
  const long long guessed = (static_cast<long long>(cell) * kGuessEmUnits + kGuessCellUnits / 2) /
                            kGuessCellUnits;
  f.setPixelSize(static_cast<int>(std::clamp<long long>(guessed, 1, maxPixelSize)));
  QRawFont copy = QRawFont::fromFont(f);
  bool trusted = copy.isValid();
  std::map<int, int> measured;   // pixel size -> cell height of the copy
  auto copyCellAt = [&](int px) {
    if (!trusted) return 0;
    const auto it = measured.find(px);
    if (it != measured.end()) return it->second;
    copy.setPixelSize(px);
    if (!copy.isValid()) {
      trusted = false;
      return 0;
    }
    const int height = qRound(copy.ascent()) + qRound(copy.descent());
    measured.emplace(px, height);
    return height;
  };
  const int px = walk(cell, maxPixelSize, copyCellAt);
  if (trusted) {
    const int copied = copyCellAt(px);
    if (trusted && engineCellAt(f, px) == copied) return px;
  }
  return walk(cell, maxPixelSize, [&f](int size) { return engineCellAt(f, size); });
}
