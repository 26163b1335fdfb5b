// The text run cache (see text_cache.h): least recently used runs go first
// once there are too many of them or their ink grows too large in total.
#include "platform/draw/text_cache.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <list>
#include <utility>

namespace platform_text {

namespace {

// Labels on a host's screens are a few hundred at most; beyond that the
// oldest go.
constexpr int kCapacity = 256;
// All kept ink together (12 bytes a run): a few MB at most.
constexpr std::size_t kMaxTotalInkRuns = std::size_t{1} << 18;
// A string whose picture is larger than this (a long text at a huge scale)
// is drawn by the painter each time rather than kept.
constexpr long long kMaxRenderPixels = 1 << 18;
// Room around the measured ink box, so a glyph reaching a little beyond
// what the metrics say is still caught; ink on the edge of the picture
// means even that was not enough, and the run is left to the painter.
constexpr int kRenderMargin = 2;
constexpr uchar kInk = 0xFF;

struct Entry {
  QString key;
  TextRun run;
};

std::list<Entry> g_entries;   // most recently used first
QHash<QString, std::list<Entry>::iterator> g_index;
std::size_t g_totalInkRuns = 0;
bool g_enabled = true;

void dropOldest() {
  Entry& last = g_entries.back();
  if (last.run.ink) g_totalInkRuns -= last.run.ink->size();
  g_index.remove(last.key);
  g_entries.pop_back();
}

// Keeps the cache within its limits, never dropping the run in use (the first).
void trim() {
  while (g_entries.size() > 1 && (g_entries.size() > static_cast<std::size_t>(kCapacity) ||
                                  g_totalInkRuns > kMaxTotalInkRuns))
    dropOldest();
}

// The rows of a rendered picture as ink runs; false when a pixel is partly
// covered or ink touches the picture's edge.
bool collectInk(const QImage& picture, QPoint offset, std::vector<InkRun>* ink, QRect* inkBox) {
  const int w = picture.width();
  const int h = picture.height();
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    int x = 0;
    while (x < w) {
      const int alpha = qAlpha(row[x]);
      if (alpha == 0) {
        ++x;
        continue;
      }
      if (alpha != kInk || y == 0 || y == h - 1 || x == 0) return false;
      const int start = x;
      while (x < w && qAlpha(row[x]) == kInk) ++x;
      if (x == w || qAlpha(row[x]) != 0) return false;
      ink->push_back(InkRun{y + offset.y(), start + offset.x(), x - start});
      *inkBox |= QRect(start + offset.x(), y + offset.y(), x - start, 1);
    }
  }
  return true;
}

}   // namespace

QString keyOf(const QFont& font) {
  // The family list too: the key names only the first family.
  return font.key() + QLatin1Char('\n') + font.families().join(QLatin1Char(','));
}

TextRun* find(const QString& fontKey, const QString& text, const QFontMetrics& metrics) {
  if (!g_enabled) return nullptr;
  const QString key = fontKey + QChar(0) + text;
  if (auto it = g_index.find(key); it != g_index.end()) {
    g_entries.splice(g_entries.begin(), g_entries, it.value());
    return &g_entries.front().run;
  }
  g_entries.push_front(Entry{key, TextRun{}});
  g_index.insert(key, g_entries.begin());
  g_entries.front().run.width = metrics.horizontalAdvance(text);
  trim();
  return &g_entries.front().run;
}

bool render(TextRun* run, const QString& text, const QFont& font, const QFontMetrics& metrics) {
  if (run->rendered) return run->hasInk;
  run->rendered = true;
  // The cell from the top-left origin, and the ink the metrics promise.
  const QRect cell(0, 0, run->width, metrics.height());
  const QRect box = (cell | metrics.boundingRect(text).translated(0, metrics.ascent()))
                        .adjusted(-kRenderMargin, -kRenderMargin, kRenderMargin, kRenderMargin);
  if (static_cast<long long>(box.width()) * box.height() > kMaxRenderPixels) return false;
  QImage picture(box.size(), QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return false;
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(QColor(Qt::black));
    p.drawText(QPoint(-box.left(), metrics.ascent() - box.top()), text);
  }
  auto ink = std::make_shared<std::vector<InkRun>>();
  QRect inkBox;
  if (!collectInk(picture, box.topLeft(), ink.get(), &inkBox)) return false;
  // The limit on all ink is kept by the next find (this run is in use).
  run->hasInk = true;
  run->inkBox = inkBox;
  g_totalInkRuns += ink->size();
  run->ink = std::move(ink);
  return true;
}

int size() { return static_cast<int>(g_entries.size()); }

int sizeWithInk() {
  int n = 0;
  for (const Entry& e : g_entries) n += e.run.hasInk ? 1 : 0;
  return n;
}
int capacity() { return kCapacity; }

void setEnabled(bool enabled) {
  g_enabled = enabled;
  if (!enabled) clear();
}

bool enabled() { return g_enabled; }

void clear() {
  g_entries.clear();
  g_index.clear();
  g_totalInkRuns = 0;
}

}   // namespace platform_text
