// The cell-height search finds, for every requested cell height and face,
// the pixel size that a search loading one font engine per size tried
// finds: the largest size whose cell still fits.
#include <QFontMetrics>

#include <algorithm>

#include "platform/draw/font_cell.h"
#include "platform/window/window_shared.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

class FontCellTest : public PlatformTest {};

constexpr int kMaxPixelSize = 2048;

int EngineCellAt(QFont f, int px) {
  f.setPixelSize(px);
  return QFontMetrics(f).height();
}

// The search measuring every size through its own engine, as it was first
// written: a guess from the cell at the requested height, down while too
// tall, up while the next size fits.
int SearchThroughEngines(const QFont& f, int cell) {
  const int first = std::max(1, EngineCellAt(f, cell));
  int px = std::clamp((cell * cell + first - 1) / first, 1, kMaxPixelSize);
  while (px > 1 && EngineCellAt(f, px) > cell) --px;
  while (px < kMaxPixelSize && EngineCellAt(f, px + 1) <= cell) ++px;
  return px;
}

struct Face {
  BYTE pitchAndFamily;
  const char* face;
  int weight;
  BYTE italic;
};
constexpr Face kFaces[] = {
    {FIXED_PITCH | FF_MODERN, "", 0, 0},   // the terminal's font
    {DEFAULT_PITCH | FF_ROMAN, "Times New Roman", 0, 0},
    {DEFAULT_PITCH | FF_SWISS, "", 700, 0},   // bold
    {DEFAULT_PITCH | FF_MODERN, "Courier New", 0, 1},
    {DEFAULT_PITCH | FF_DECORATIVE, "", 0, 0},   // no face of its own: whatever fontconfig gives
};

TEST_F(FontCellTest, ChoosesTheSameSizeAsASearchThroughAnEngineForEverySize) {
  std::vector<int> cells;
  for (int c = 1; c <= 72; ++c) cells.push_back(c);
  for (int c : {80, 97, 128, 200, 333, 512, 1000, kMaxPixelSize}) cells.push_back(c);
  for (const Face& face : kFaces) {
    for (int cell : cells) {
      SCOPED_TRACE(testing::Message()
                   << face.face << " family " << int(face.pitchAndFamily) << " cell " << cell);
      HFONT f = CreateFont(cell, 0, 0, 0, face.weight, face.italic, 0, 0, ANSI_CHARSET, 0, 0, 0,
                           face.pitchAndFamily, face.face);
      const QFont chosen = platform_font(f);
      EXPECT_EQ(chosen.pixelSize(), SearchThroughEngines(chosen, cell));
      EXPECT_EQ(platform_pixel_size_for_cell(chosen, cell, kMaxPixelSize), chosen.pixelSize());
      DeleteObject(f);
    }
  }
}

TEST_F(FontCellTest, TheSizeFoundFitsAndTheNextDoesNot) {
  HFONT f = CreateFont(12, 0, 0, 0, 0, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "");
  const QFont chosen = platform_font(f);
  EXPECT_LE(EngineCellAt(chosen, chosen.pixelSize()), 12);
  EXPECT_GT(EngineCellAt(chosen, chosen.pixelSize() + 1), 12);
  DeleteObject(f);
}

TEST_F(FontCellTest, LimitsKeepTheSizeInRange) {
  const QFont base = platform_font(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  struct Row {
    int cell;
    int maxPixelSize;
    int lowest;
    int highest;
  } rows[] = {
      {0, kMaxPixelSize, 1, 1},   // no cell fits: the smallest size
      {-5, kMaxPixelSize, 1, 1},
      {1, kMaxPixelSize, 1, 1},
      {50, 10, 1, 10},   // the limit caps the size
      {50, 0, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cell);
    const int px = platform_pixel_size_for_cell(base, r.cell, r.maxPixelSize);
    EXPECT_GE(px, r.lowest);
    EXPECT_LE(px, r.highest);
  }
}

}   // namespace
}   // namespace tlrx_test
