// Icons written as PNG files for the desktop: every icon pixel becomes a
// square of whole pixels, read back from the file; sizes that are no whole
// multiple, out of range, an unknown icon and an unwritable path fail.
#include <QImage>
#include <QTemporaryDir>

#include <iterator>
#include <string>

#include "platform/icon_export.h"
#include "platform/menus.h"
#include "platform/resource_types.h"
#include "tests/platform/platform_fixture.h"

namespace {

using tlrx_test::IconPixel;
using tlrx_test::PlatformTest;

constexpr UINT kBitmapId = 7;
constexpr UINT kIconId = 8;
constexpr int kIconSide = 4;
// A different colour in every pixel of the 4 x 4 icon.
const char* const kRows[] = {"0123", "4567", "89AB", "CDEF"};
const COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 254),
};
const BITMAPRESOURCE kBitmaps[] = {{kBitmapId, kIconSide, kIconSide, kRows, kPalette}};
const ICONRESOURCE kIcons[] = {{kIconId, kBitmapId, kIconSide}};
const RESOURCETABLES kTables = {
    nullptr,  0,
    nullptr,  0,
    nullptr,  0,
    nullptr,  0,
    kBitmaps, static_cast<int>(std::size(kBitmaps)),
    kIcons,   static_cast<int>(std::size(kIcons)),
};

class IconExport : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterResources(&kTables);
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    RegisterResources(nullptr);
    PlatformTest::TearDown();
  }
  std::string File(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }

  QTemporaryDir dir_;
};

TEST_F(IconExport, EveryIconPixelBecomesASquareOfWholePixels) {
  const HICON icon = LoadIcon(1, MAKEINTRESOURCE(kIconId));
  ASSERT_NE(icon, 0);
  for (int factor : {1, 2, 3, 8}) {
    const int side = kIconSide * factor;
    SCOPED_TRACE(side);
    const std::string path = File(("icon" + std::to_string(side) + ".png").c_str());
    std::string error;
    ASSERT_TRUE(SaveIconPng(icon, side, path.c_str(), &error)) << error;
    const QImage png(QString::fromStdString(path), "PNG");
    ASSERT_EQ(png.width(), side);
    ASSERT_EQ(png.height(), side);
    int wrong = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if ((png.pixel(x, y) & 0xFFFFFFu) != IconPixel(icon, x / factor, y / factor)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(IconExport, BadSizesUnknownIconsAndUnwritablePathsFail) {
  const HICON icon = LoadIcon(1, MAKEINTRESOURCE(kIconId));
  ASSERT_NE(icon, 0);
  const std::string path = File("bad.png");
  const struct {
    HICON icon;
    int side;
    std::string path;
  } kCases[] = {
      {icon, 6, path},   // not a whole multiple
      {icon, 0, path},
      {icon, -4, path},
      {icon, kMaxExportedIconSide + kIconSide, path},   // a multiple, but too big
      {0, 8, path},                                     // no icon
      {icon, 8, File("no/such/folder/icon.png")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.side) + " " + c.path);
    std::string error;
    EXPECT_FALSE(SaveIconPng(c.icon, c.side, c.path.c_str(), &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(QImage(QString::fromStdString(path)).width() > 0);   // nothing half-written
}

}   // namespace
