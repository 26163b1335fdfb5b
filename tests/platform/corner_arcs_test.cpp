// The arcs of a rounded rectangle follow their own corner and the corner
// ellipse alone. A small panel key draws one rounded rectangle over its item
// and one a pixel smaller from the same top left with the same ellipse:
// their top-left arcs must be the same pixels (one line there), while the
// other three corners move with the right and bottom edges.
#include <QImage>

#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

constexpr int kLeft = 7;   // odd, so that no even origin hides a rounding
constexpr int kTop = 5;
constexpr int kSurfaceW = 200;
constexpr int kSurfaceH = 120;

// Item sizes: tiny, odd and even, the small keys of the panel at 640 x 480,
// 800 x 600, 1024 x 768 and 1920 x 1080 client areas (width / 16 by
// height / 16), and a wide and a tall one.
struct SizeRow {
  int width, height;
};
constexpr SizeRow kSizes[] = {
    {4, 4},   {5, 4},   {4, 5},    {7, 7},   {9, 6},   {35, 25}, {40, 30},
    {50, 37}, {64, 48}, {120, 67}, {41, 31}, {61, 13}, {13, 61},
};

class CornerArcsTest : public PlatformTest {
 protected:
  // A rounded rectangle at (kLeft, kTop) with the default pen and the light
  // grey brush, drawn without painting the surface white first.
  void DrawKeyOutline(HWND h, int width, int height, int ellipseW, int ellipseH) {
    Paint(h, [&](HDC hdc) {
      HGDIOBJ old = SelectObject(hdc, GetStockObject(LTGRAY_BRUSH));
      RoundRect(hdc, kLeft, kTop, kLeft + width, kTop + height, ellipseW, ellipseH);
      SelectObject(hdc, old);
    });
  }
  // The same alone on a white surface.
  QImage Alone(HWND h, int width, int height, int ellipseW, int ellipseH) {
    Paint(
        h, [](HDC) {}, true);
    DrawKeyOutline(h, width, height, ellipseW, ellipseH);
    return Surface(h).convertToFormat(QImage::Format_RGB32);
  }
};

TEST_F(CornerArcsTest, EachArcDependsOnlyOnItsCornerAndTheEllipse) {
  HWND h = MakeWindow(kSurfaceW, kSurfaceH);
  for (const SizeRow& s : kSizes) {
    const int ellipseW = s.width / 2, ellipseH = s.height / 2;
    // The corner's box: the quarter of the ellipse and a pixel around it.
    const int boxW = ellipseW / 2 + 2, boxH = ellipseH / 2 + 2;
    const QImage item = Alone(h, s.width, s.height, ellipseW, ellipseH);
    const QImage smaller = Alone(h, s.width - 1, s.height - 1, ellipseW, ellipseH);
    // Where each corner's box starts in a shape `less` pixels smaller.
    auto box = [&](const QImage& image, bool right, bool bottom, int less) {
      const int x = right ? kLeft + s.width - less - boxW + 1 : kLeft - 1;
      const int y = bottom ? kTop + s.height - less - boxH + 1 : kTop - 1;
      return image.copy(x, y, boxW, boxH);
    };
    for (const bool right : {false, true}) {
      for (const bool bottom : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << s.width << " x " << s.height << (bottom ? " bottom" : " top")
                     << (right ? " right" : " left"));
        EXPECT_EQ(box(item, right, bottom, 0), box(smaller, right, bottom, 1));
      }
    }
  }
}

// Both outlines of a key, drawn as the panel draws them: the top-left
// quarter is the first outline's alone, a single line.
TEST_F(CornerArcsTest, AKeysTwoOutlinesMeetInOneTopLeftArc) {
  HWND h = MakeWindow(kSurfaceW, kSurfaceH);
  for (const SizeRow& s : kSizes) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    const int ellipseW = s.width / 2, ellipseH = s.height / 2;
    const QImage alone = Alone(h, s.width, s.height, ellipseW, ellipseH);
    DrawKeyOutline(h, s.width - 1, s.height - 1, ellipseW, ellipseH);
    const QImage both = Surface(h).convertToFormat(QImage::Format_RGB32);
    const QRect quarter(kLeft - 1, kTop - 1, (s.width - 1) / 2 + 1, (s.height - 1) / 2 + 1);
    EXPECT_EQ(both.copy(quarter), alone.copy(quarter));
    EXPECT_NE(both, alone);   // the second outline did draw: at the right and bottom
  }
}

}   // namespace
}   // namespace tlrx_test
