// Rounded rectangles and ellipses are drawn once and copied after: every
// copy, wherever it lands and through whatever clip, sets exactly the
// pixels the painter sets when it draws the shape there itself.
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

// Draws each row of a shape table two ways and compares the whole images: DrawShape goes through
// the platform's RoundRect and Ellipse into a window, DrawReference through QPainter onto a white
// image. One test repeats each shape at several offsets, the other draws it once in full and then
// again under a clip. Both drawings must take the same row, offset and clip, or the comparison
// means nothing.
class ShapeCacheTest : public PlatformTest {};

// Every box fits at every offset used: the lowest bottom, 155, moved down by 5 just reaches 160.
constexpr int kWidth = 240;
constexpr int kHeight = 160;

struct ShapeRow {
  bool round;   // RoundRect, else Ellipse
  int left, top, right, bottom;
  int ellipseW, ellipseH;
  int penWidth;   // 0: no pen
  // The pen colour is unused when penWidth is 0, and the brush colour when hollow is set.
  COLORREF pen, brush;
  bool hollow;   // null brush
};
// Edge cases among the rows: a corner ellipse of 0 by 0, one of 200 by 200 that is larger than its
// box, no pen, a null brush, and an ellipse only 3 pixels across.
constexpr ShapeRow kShapes[] = {
    {true, 10, 10, 70, 50, 20, 16, 1, RGB(0, 0, 0), RGB(200, 30, 30), false},
    {true, 5, 60, 45, 90, 40, 30, 3, RGB(0, 0, 200), RGB(255, 255, 0), false},
    {true, 80, 5, 130, 25, 0, 0, 1, RGB(0, 0, 0), RGB(0, 0, 0), true},
    {true, 90, 40, 150, 110, 200, 200, 2, RGB(10, 120, 10), RGB(90, 90, 90), false},
    {true, 160, 10, 230, 60, 12, 12, 0, 0, RGB(0, 100, 200), false},
    {false, 160, 80, 200, 130, 0, 0, 1, RGB(0, 0, 0), RGB(250, 128, 0), false},
    {false, 20, 100, 75, 155, 0, 0, 4, RGB(128, 0, 128), RGB(0, 0, 0), true},
    {false, 100, 120, 103, 123, 0, 0, 1, RGB(0, 0, 0), RGB(0, 0, 0), false},
};

// The shape as the painter draws it in place: outline on the pixels from
// left to right - 1, no antialiasing.
void DrawReference(QImage& image, const ShapeRow& s, int dx, int dy, const QRegion& clip) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  // An empty region stands for no clip at all, not for a clip that lets nothing through.
  if (!clip.isEmpty()) p.setClipRegion(clip);
  if (s.penWidth > 0) {
    p.setPen(QPen(QColor(GetRValue(s.pen), GetGValue(s.pen), GetBValue(s.pen)), s.penWidth,
                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  } else {
    p.setPen(Qt::NoPen);
  }
  if (s.hollow) {
    p.setBrush(Qt::NoBrush);
  } else {
    p.setBrush(QColor(GetRValue(s.brush), GetGValue(s.brush), GetBValue(s.brush)));
  }
  const QRect r(s.left + dx, s.top + dy, s.right - s.left, s.bottom - s.top);
  // One less each way because right and bottom are left out: a box from 10 to 70 gives a width of
  // 59, so the outline runs from 10 to 69.
  const QRectF f(r.left(), r.top(), r.width() - 1, r.height() - 1);
  if (s.round) {
    // RoundRect takes the corner ellipse's full width and height, Qt its radii, hence the halves.
    // They are capped at half the box: 200 by 200 in the 60 by 70 box gives 29.5 and 34.5, not
    // 100.
    const qreal rx = std::min(s.ellipseW / 2.0, f.width() / 2),
                ry = std::min(s.ellipseH / 2.0, f.height() / 2);
    p.drawRoundedRect(f, rx, ry, Qt::AbsoluteSize);
  } else {
    p.drawEllipse(f);
  }
}

void DrawShape(HDC hdc, const ShapeRow& s, int dx, int dy) {
  HPEN pen = s.penWidth > 0 ? CreatePen(PS_SOLID, s.penWidth, s.pen)
                            : static_cast<HPEN>(GetStockObject(NULL_PEN));
  HBRUSH brush = s.hollow ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                          : CreateSolidBrush(s.brush);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  if (s.round) {
    RoundRect(hdc, s.left + dx, s.top + dy, s.right + dx, s.bottom + dy, s.ellipseW, s.ellipseH);
  } else {
    Ellipse(hdc, s.left + dx, s.top + dy, s.right + dx, s.bottom + dy);
  }
  // The old objects go back first, since a pen or brush should not be deleted while a context
  // still has it selected.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  // Only what was created above is deleted; the null pen and null brush are stock objects.
  if (s.penWidth > 0) DeleteObject(pen);
  if (!s.hollow) DeleteObject(brush);
}

QImage White() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// Each shape twice, the second a copy of the first, at an offset.
TEST_F(ShapeCacheTest, ACopiedShapeMatchesThePainterPixelForPixel) {
  HWND h = MakeWindow(kWidth, kHeight);
  for (const ShapeRow& s : kShapes) {
    for (const QPoint offset : {QPoint(0, 0), QPoint(3, 1), QPoint(-2, 5)}) {
      SCOPED_TRACE(testing::Message() << (s.round ? "RoundRect " : "Ellipse ") << s.left << ","
                                      << s.top << " offset " << offset.x() << "," << offset.y());
      // An empty paint with erasing wipes the previous shape, as the paint that follows does not
      // erase.
      Paint(
          h, [](HDC) {}, true);
      Paint(h, [&](HDC hdc) { DrawShape(hdc, s, offset.x(), offset.y()); });
      QImage want = White();
      DrawReference(want, s, offset.x(), offset.y(), QRegion());
      EXPECT_EQ(Surface(h).convertToFormat(QImage::Format_RGB32), want);
    }
  }
}

// The copy goes through the context's clip as the painter's drawing would.
TEST_F(ShapeCacheTest, ACopyKeepsToTheClip) {
  HWND h = MakeWindow(kWidth, kHeight);
  const QRect clipBox(30, 20, 120, 90);
  for (const ShapeRow& s : kShapes) {
    SCOPED_TRACE(testing::Message()
                 << (s.round ? "RoundRect " : "Ellipse ") << s.left << "," << s.top);
    Paint(
        h, [](HDC) {}, true);
    Paint(h, [&](HDC hdc) { DrawShape(hdc, s, 0, 0); });   // kept
    Paint(
        h,
        [&](HDC hdc) {
          // QRect's right() and bottom() are the last pixels inside, 149 and 109, while
          // CreateRectRgn leaves its right and bottom out, so one is added to each.
          HRGN rgn = CreateRectRgn(clipBox.left(), clipBox.top(), clipBox.right() + 1,
                                   clipBox.bottom() + 1);
          SelectClipRgn(hdc, rgn);
          DeleteObject(rgn);
          DrawShape(hdc, s, 0, 0);
        },
        true);
    QImage want = White();
    // Some shapes, such as the one starting at 160, 10, lie wholly outside the clip, and for them
    // the window must stay white.
    DrawReference(want, s, 0, 0, QRegion(clipBox));
    EXPECT_EQ(Surface(h).convertToFormat(QImage::Format_RGB32), want);
  }
}

}   // namespace
}   // namespace tlrx_test
