// Measured and rendered text runs, kept in a small bounded cache keyed by
// font and string. The host redraws the same labels over and over (a full
// rebuild replays every one), and shaping and painting a string through Qt
// costs far more than copying its pixels.
//
// A run's ink is the set of pixels Qt's painter sets when it draws the
// string with the font at a cell origin, kept as horizontal runs of pixels.
// Glyphs are drawn without antialiasing, so a pixel is either ink (takes
// the text colour) or untouched, and drawing the kept ink in any colour at
// any whole-pixel origin sets exactly the pixels the painter would. A
// string whose rendering has partial coverage, or is too large to keep, has
// no ink here and is drawn by the painter as before.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFontMetrics;

namespace platform_text {

// A horizontal run of ink pixels, relative to the cell's top-left.
struct InkRun {
  std::int32_t y;
  std::int32_t x;
  std::int32_t length;   // >= 1
};

// A string's ink runs, top row first, left to right within a row. Never
// changed once made: the drawing threads read a run's ink in place, and it
// lives as long as a drawing held back still needs it, even if the cache
// lets it go meanwhile.
using Ink = std::shared_ptr<const std::vector<InkRun>>;

struct TextRun {
  int width = 0;           // horizontalAdvance of the string
  bool rendered = false;   // ink below was looked for
  bool hasInk = false;     // rendered, and exact as runs (see above)
  QRect inkBox;            // bounding box of `ink`, relative to the cell
  Ink ink;                 // null unless hasInk
};

// The run of `text` in the font whose cache key is `fontKey` (see
// keyOf), measured with `metrics` when it is new; null while the cache is
// switched off. The pointer stays valid until the next call to find.
TextRun* find(const QString& fontKey, const QString& text, const QFontMetrics& metrics);

// Renders the run's ink once (nothing when it is already rendered). Returns
// false when the run cannot be drawn from ink and needs the painter.
bool render(TextRun* run, const QString& text, const QFont& font, const QFontMetrics& metrics);

// The key under which a resolved font's runs are kept: everything Qt uses to
// choose and render the font.
QString keyOf(const QFont& font);

// For tests: cached runs (all, and those with ink), the limit on them, switching the cache off (every
// call then measures and draws through Qt) and emptying it.
int size();
int sizeWithInk();
int capacity();
void setEnabled(bool enabled);
bool enabled();
void clear();

}   // namespace platform_text
