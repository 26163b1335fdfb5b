// A window's picture as a file: what SavePicture writes reads back pixel
// for pixel as the window shows it, for a picture of a few colours (kept
// with a palette) and for one of more colours than a palette holds.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

class PictureTest : public PlatformTest {};

// Columns of `colours` different greys and blues, one a column.
void DrawColumns(HDC hdc, int colours) {
  for (int i = 0; i < colours; ++i) {
    const COLORREF c = RGB(i % 256, i % 256, (i / 256) * 200);
    HBRUSH b = CreateSolidBrush(c);
    RECT column{static_cast<std::int16_t>(i), 0, static_cast<std::int16_t>(i + 1), 40};
    FillRect(hdc, &column, b);
    DeleteObject(b);
  }
}

TEST_F(PictureTest, SavedPictureReadsBackAsTheWindowShows) {
  struct Case {
    const char* name;
    int colours;
  };
  const Case cases[] = {{"three colours", 3}, {"a full palette", 256}, {"beyond a palette", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = MakeWindow(320, 40);
    Paint(
        h, [&](HDC hdc) { DrawColumns(hdc, c.colours); }, /*erase=*/true);
    const std::string path = ::testing::TempDir() + "picture_" + std::to_string(getpid()) + ".png";
    const RECT area{0, 0, 320, 40};
    std::string error;
    ASSERT_TRUE(SavePicture(h, area, path, &error)) << error;
    int width = 0, height = 0;
    std::vector<unsigned> px;
    ASSERT_TRUE(ReadPicture(path, &width, &height, &px));
    std::remove(path.c_str());
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 40);
    int differing = 0;
    for (int y = 0; y < height; y += 13) {
      for (int x = 0; x < width; ++x) {
        differing += px[static_cast<std::size_t>(y * width + x)] != PixelAt(h, x, y);
      }
    }
    EXPECT_EQ(differing, 0);
    // The columns really are as many colours as asked (up to the window's width).
    std::vector<unsigned> row(px.begin(), px.begin() + width);
    std::sort(row.begin(), row.end());
    const long distinct = std::unique(row.begin(), row.end()) - row.begin();
    EXPECT_EQ(distinct, c.colours + 1);   // and the white background beside the columns
    DestroyWindow(h);
  }
}

}   // namespace
}   // namespace tlrx_test
