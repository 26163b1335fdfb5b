// Drawing into a context: lines, fills, inversion, rectangles, rounded
// rectangles, ellipses and BitBlt, with the old pixel rules and never any
// antialiasing.
//
// Lines of any width, fills, inversions and one-pixel rectangle outlines
// are written straight into the surface's scanlines (exact, and fast enough
// to replay thousands of elements per frame), held back and drawn band by
// band when the clip is one rectangle (gdi_bands.h); wide rectangle outlines and
// curved shapes go through the shared QPainter with antialiasing off, each
// drawn once and kept as a picture to copy.
// Every primitive records the box it drew in, so the paint shows only that.
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/draw/gdi_bands.h"
#include "platform/draw/gdi_impl.h"
#include "platform/draw/pixels.h"
#include "platform/draw/raster_line.h"
#include "platform/draw/thin_line.h"
#include "platform/gdi.h"

namespace {

// Everything a primitive needs, or nothing when it cannot draw.
struct Target {
  DeviceContext* dc = nullptr;
  QImage* image = nullptr;
  uchar* bits = nullptr;
  qsizetype bpl = 0;
  explicit operator bool() const { return image != nullptr; }
  QRgb* pixel(int x, int y) const { return reinterpret_cast<QRgb*>(bits + y * bpl) + x; }
};

Target target(HDC hdc) {
  Target t;
  t.dc = gdi_dc(hdc);
  QImage* image = gdi_target(t.dc);
  if (image == nullptr || image->isNull()) return Target{};
  gdi_update_clip(t.dc, *image);
  // bits() copies a shared image, while the threads may be drawing into it.
  if (!image->isDetached()) gdi_flush_bands_for(image);
  t.image = image;
  t.bits = image->bits();
  t.bpl = image->bytesPerLine();
  return t;
}

// Pixel-exact operations on a clipped rectangle.
template <typename Op>
void forClippedRect(const Target& t, const QRect& rect, Op op) {
  if (rect.isEmpty()) return;
  auto doRect = [&](const QRect& clipRect) {
    const QRect r = rect.intersected(clipRect);
    if (r.isEmpty()) return;
    for (int y = r.top(); y <= r.bottom(); ++y) op(t.pixel(r.left(), y), r.width());
  };
  if (t.dc->clipIsRect) {
    doRect(t.dc->clipBox);
  } else {
    for (const QRect& c : t.dc->clip) doRect(c);
  }
  gdi_mark_drawn(t.dc, rect);
}

// Within one clip rectangle the pixels are held back and drawn band by
// band (gdi_bands.h); through a clip of several, at once.
void fillSpan(const Target& t, const QRect& rect, QRgb color) {
  if (t.dc->clipIsRect) {
    const QRect r = rect.intersected(t.dc->clipBox);
    if (!r.isEmpty()) platform_bands::fill(*t.image, r, color);
    if (!rect.isEmpty()) gdi_mark_drawn(t.dc, rect);
    return;
  }
  gdi_flush_bands();
  forClippedRect(t, rect, [color](QRgb* p, int n) { platform_pixels::fill(p, n, color); });
}

void invertSpan(const Target& t, const QRect& rect) {
  if (t.dc->clipIsRect) {
    const QRect r = rect.intersected(t.dc->clipBox);
    if (!r.isEmpty()) platform_bands::invert(*t.image, r);
    if (!rect.isEmpty()) gdi_mark_drawn(t.dc, rect);
    return;
  }
  gdi_flush_bands();
  forClippedRect(t, rect, [](QRgb* p, int n) { platform_pixels::invert(p, n); });
}

bool clipContains(const DeviceContext* dc, int x, int y) {
  if (dc->clipIsRect) return dc->clipBox.contains(x, y);
  return dc->clip.contains(QPoint(x, y));
}

// Columns [left, right) of row y, clipped.
void fillRow(const Target& t, int y, int left, int right, QRgb color) {
  auto doRect = [&](const QRect& c) {
    if (y < c.top() || y > c.bottom()) return;
    const int l = std::max(left, c.left());
    const int r = std::min(right, c.right() + 1);
    if (l < r) platform_pixels::fill(t.pixel(l, y), r - l, color);
  };
  if (t.dc->clipIsRect) {
    doRect(t.dc->clipBox);
  } else {
    for (const QRect& c : t.dc->clip) doRect(c);
  }
}

// A line of a pen wider than one pixel, with round ends. A segment of no
// length draws nothing, as with the painter before.
void wideLine(const Target& t, QPoint from, QPoint to, int width, QRgb color) {
  t.dc->drew = true;
  if (from == to) return;
  const QRect& box = t.dc->clipBox;
  if (t.dc->clipIsRect) {
    // Only filed here: the line is set up where it is drawn.
    const auto ink = platform_raster::WideLine::bounds(from.x(), from.y(), to.x(), to.y(), width);
    if (!box.isEmpty()) platform_bands::wideLine(*t.image, ink, from, to, width, box, color);
    gdi_mark_drawn(t.dc, QRect(QPoint(ink.left, ink.top), QPoint(ink.right, ink.bottom)));
    return;
  }
  gdi_flush_bands();
  const platform_raster::WideLine line(from.x(), from.y(), to.x(), to.y(), width);
  const int top = std::max(line.top(), box.top());
  const int bottom = std::min(line.bottom(), box.bottom());
  for (int y = top; y <= bottom; ++y) {
    int left = 0, right = 0;
    if (line.span(y, &left, &right)) fillRow(t, y, left, right, color);
  }
  gdi_mark_drawn(t.dc, QRect(QPoint(line.left(), line.top()), QPoint(line.right(), line.bottom())));
}

// Bresenham from (x0, y0) towards (x1, y1); the end pixel is left out.
void line1(const Target& t, int x0, int y0, int x1, int y1, QRgb color) {
  if (y0 == y1) {
    const int left = x1 > x0 ? x0 : x1 + 1;
    const int right = x1 > x0 ? x1 : x0 + 1;   // exclusive
    fillSpan(t, QRect(left, y0, right - left, 1), color);
    return;
  }
  if (x0 == x1) {
    const int top = y1 > y0 ? y0 : y1 + 1;
    const int bottom = y1 > y0 ? y1 : y0 + 1;
    fillSpan(t, QRect(x0, top, 1, bottom - top), color);
    return;
  }
  const QRect reach(QPoint(std::min(x0, x1), std::min(y0, y1)),
                    QPoint(std::max(x0, x1), std::max(y0, y1)));
  if (t.dc->clipIsRect) {
    if (!t.dc->clipBox.isEmpty())
      platform_bands::thinLine(*t.image, x0, y0, x1, y1, t.dc->clipBox, color);
    gdi_mark_drawn(t.dc, reach);
    return;
  }
  gdi_flush_bands();
  // A clip of several rectangles: each pixel within its bounding box is asked.
  const QRect& box = t.dc->clipBox;
  const int left = box.left();
  const int top = box.top();
  const auto width = static_cast<unsigned>(box.width());
  const auto height = static_cast<unsigned>(box.height());
  platform_raster::walkThinLine(x0, y0, x1, y1, [&](int x, int y) {
    if (static_cast<unsigned>(x - left) < width && static_cast<unsigned>(y - top) < height &&
        clipContains(t.dc, x, y))
      *t.pixel(x, y) = color;
  });
  gdi_mark_drawn(t.dc, reach);
}

GdiObject* penOf(const DeviceContext* dc) { return gdi_object(dc->pen); }
GdiObject* brushOf(const DeviceContext* dc) { return gdi_object(dc->brush); }

bool penDraws(const GdiObject* pen) { return pen != nullptr && pen->penStyle != PS_NULL; }
bool brushFills(const GdiObject* brush) { return brush != nullptr && !brush->hollow; }

QPen qtPen(const GdiObject* pen) {
  if (!penDraws(pen)) return QPen(Qt::NoPen);
  QPen p(QColor(gdi_rgb(pen->color)), pen->penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  return p;
}

QBrush qtBrush(const GdiObject* brush) {
  if (!brushFills(brush)) return QBrush(Qt::NoBrush);
  return QBrush(QColor(gdi_rgb(brush->color)));
}

// Where a shape stroked along the rectangle's edges can put ink: half the
// pen out, and a pixel for the painter's rounding.
QRect reach(const QRect& r, const GdiObject* pen) {
  const int out = penDraws(pen) ? pen->penWidth / 2 + 1 : 0;
  return r.adjusted(-out, -out, out, out);
}

QRect normalised(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return QRect(left, top, right - left, bottom - top);
}

}   // namespace

// ===========================================================================
// Lines
// ===========================================================================
DWORD MoveTo(HDC hdc, int x, int y) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return 0;
  const QPoint old = dc->cp;
  dc->cp = QPoint(x, y);
  return MAKELONG(static_cast<WORD>(old.x()), static_cast<WORD>(old.y()));
}

DWORD GetCurrentPosition(HDC hdc) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return 0;
  return MAKELONG(static_cast<WORD>(dc->cp.x()), static_cast<WORD>(dc->cp.y()));
}

BOOL LineTo(HDC hdc, int x, int y) {
  Target t = target(hdc);
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return FALSE;
  const QPoint from = dc->cp;
  dc->cp = QPoint(x, y);
  if (!t) return TRUE;
  const GdiObject* pen = penOf(dc);
  if (!penDraws(pen)) return TRUE;
  if (pen->penWidth <= 1) {
    line1(t, from.x(), from.y(), x, y, gdi_rgb(pen->color));
  } else {
    wideLine(t, from, QPoint(x, y), pen->penWidth, gdi_rgb(pen->color));
  }
  return TRUE;
}

// ===========================================================================
// Fills and inversion
// ===========================================================================
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Target t = target(hdc);
  if (!t || rect == nullptr) return 0;
  COLORREF color = 0;
  if (!platform_brush_color(brush, &color)) return 0;
  // Not reordered: a rectangle with crossed edges fills nothing.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  fillSpan(t, QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
           gdi_rgb(color));
  return 1;
}

int InvertRect(HDC hdc, const RECT* rect) {
  Target t = target(hdc);
  if (!t || rect == nullptr) return 0;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  invertSpan(t, QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  return 1;
}

// ===========================================================================
// Shapes: outline with the pen, inside with the brush, right and bottom
// edges excluded
// ===========================================================================
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Target t = target(hdc);
  if (!t) return FALSE;
  const QRect r = normalised(left, top, right, bottom);
  if (r.width() <= 0 || r.height() <= 0) return TRUE;
  const GdiObject* pen = penOf(t.dc);
  const GdiObject* brush = brushOf(t.dc);
  if (!penDraws(pen)) {
    // Without an outline the shape is one pixel smaller each way.
    if (brushFills(brush)) fillSpan(t, r.adjusted(0, 0, -1, -1), gdi_rgb(brush->color));
    return TRUE;
  }
  if (pen->penWidth <= 1) {
    if (brushFills(brush)) fillSpan(t, r.adjusted(1, 1, -1, -1), gdi_rgb(brush->color));
    const QRgb c = gdi_rgb(pen->color);
    fillSpan(t, QRect(r.left(), r.top(), r.width(), 1), c);
    fillSpan(t, QRect(r.left(), r.bottom(), r.width(), 1), c);
    fillSpan(t, QRect(r.left(), r.top(), 1, r.height()), c);
    fillSpan(t, QRect(r.right(), r.top(), 1, r.height()), c);
    return TRUE;
  }
  if (QPainter* p = gdi_painter(t.dc)) {
    QPen qp = qtPen(pen);
    qp.setJoinStyle(Qt::MiterJoin);
    p->setPen(qp);
    p->setBrush(qtBrush(brush));
    p->drawRect(r.adjusted(0, 0, -1, -1));
    gdi_mark_drawn(t.dc, reach(r, pen));
  }
  return TRUE;
}

namespace {

// A panel draws the same few rounded buttons over and over (a flashing lamp
// redraws its button twice a second, and every focus change redraws two),
// and the painter's curve filling costs far more than a copy of its result.
// So each curved shape is drawn once into a transparent picture, kept by
// its kind, size, pen and brush, and copied into place after. The painter
// never antialiases here, so each pixel of the picture is either ink or
// untouched, and the copy (through the same clip) sets exactly the pixels
// the painter would have set.
enum class ShapeKind { RoundRect, Ellipse };

struct ShapeKey {
  ShapeKind kind;
  int width, height;   // the shape's rectangle
  int ellipseWidth, ellipseHeight;
  bool pen;
  QRgb penColor;
  int penWidth;
  bool brush;
  QRgb brushColor;
  bool operator==(const ShapeKey&) const = default;
};

constexpr std::size_t kMostShapes = 32;       // pictures kept, the oldest goes first
constexpr int kMostShapePixels = 200 * 200;   // larger shapes are drawn directly

struct Shape {
  ShapeKey key;
  QImage picture;   // the shape with its reach around it (see reach())
};

std::vector<Shape>& shapes() {
  static std::vector<Shape> kept;
  return kept;
}

// Curved shapes through the painter. With a pen the outline runs on the
// pixels from left to right - 1; without one the inside is a pixel smaller.
template <typename Draw>
BOOL drawShape(HDC hdc, int left, int top, int right, int bottom, ShapeKind kind, int ellipseWidth,
               int ellipseHeight, Draw draw) {
  Target t = target(hdc);
  if (!t) return FALSE;
  const QRect r = normalised(left, top, right, bottom);
  if (r.width() <= 0 || r.height() <= 0) return TRUE;
  QPainter* p = gdi_painter(t.dc);
  if (p == nullptr) return FALSE;
  const GdiObject* pen = penOf(t.dc);
  const GdiObject* brush = brushOf(t.dc);
  const QRect area = reach(r, pen);
  if (area.width() * area.height() > kMostShapePixels || !p->transform().isIdentity()) {
    p->setPen(qtPen(pen));
    p->setBrush(qtBrush(brush));
    draw(p, QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1));
    gdi_mark_drawn(t.dc, area);
    return TRUE;
  }
  const bool inks = penDraws(pen), fills = brushFills(brush);
  const ShapeKey key{kind,
                     r.width(),
                     r.height(),
                     ellipseWidth,
                     ellipseHeight,
                     inks,
                     inks ? gdi_rgb(pen->color) : 0,
                     inks ? pen->penWidth : 0,
                     fills,
                     fills ? gdi_rgb(brush->color) : 0};
  std::vector<Shape>& kept = shapes();
  auto it = std::find_if(kept.begin(), kept.end(), [&key](const Shape& s) { return s.key == key; });
  if (it == kept.end()) {
    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter q(&picture);
    q.setRenderHint(QPainter::Antialiasing, false);
    q.setPen(qtPen(pen));
    q.setBrush(qtBrush(brush));
    const QPoint at = r.topLeft() - area.topLeft();
    draw(&q, QRectF(at.x(), at.y(), r.width() - 1, r.height() - 1));
    q.end();
    if (kept.size() >= kMostShapes) kept.erase(kept.begin());
    kept.push_back(Shape{key, std::move(picture)});
    it = kept.end() - 1;
  }
  p->drawImage(area.topLeft(), it->picture);
  gdi_mark_drawn(t.dc, area);
  return TRUE;
}

}   // namespace

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth,
               int ellipseHeight) {
  const qreal rx = std::max(0, ellipseWidth) / 2.0;
  const qreal ry = std::max(0, ellipseHeight) / 2.0;
  return drawShape(hdc, left, top, right, bottom, ShapeKind::RoundRect, ellipseWidth, ellipseHeight,
                   [rx, ry](QPainter* p, const QRectF& r) {
                     p->drawRoundedRect(r, std::min(rx, r.width() / 2),
                                        std::min(ry, r.height() / 2), Qt::AbsoluteSize);
                   });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return drawShape(hdc, left, top, right, bottom, ShapeKind::Ellipse, 0, 0,
                   [](QPainter* p, const QRectF& r) { p->drawEllipse(r); });
}

// ===========================================================================
// BitBlt
// ===========================================================================
namespace {

constexpr DWORD kSrcInvert = 0x00660046;
constexpr DWORD kSrcAnd = 0x008800C6;
constexpr DWORD kSrcPaint = 0x00EE0086;
constexpr DWORD kNotSrcCopy = 0x00330008;
constexpr DWORD kDstInvert = 0x00550009;
constexpr DWORD kBlackness = 0x00000042;
constexpr DWORD kWhiteness = 0x00FF0062;

QRgb rop(DWORD code, QRgb src, QRgb dst) {
  constexpr QRgb kOpaque = 0xFF000000;
  constexpr QRgb kBits = 0x00FFFFFF;
  switch (code) {
    case SRCCOPY: return src;
    case kSrcInvert: return kOpaque | ((src ^ dst) & kBits);
    case kSrcAnd: return kOpaque | (src & dst & kBits);
    case kSrcPaint: return kOpaque | ((src | dst) & kBits);
    case kNotSrcCopy: return kOpaque | (~src & kBits);
    case kDstInvert: return kOpaque | (~dst & kBits);
    case kBlackness: return kOpaque;
    case kWhiteness: return kOpaque | kBits;
    default: return src;
  }
}

}   // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            DWORD code) {
  gdi_flush_bands();
  Target d = target(dest);
  if (!d || width <= 0 || height <= 0) return FALSE;
  const bool usesSource = code != kDstInvert && code != kBlackness && code != kWhiteness;
  QImage* srcImage = nullptr;
  if (usesSource) {
    srcImage = gdi_target(gdi_dc(src));
    if (srcImage == nullptr) return FALSE;
  }
  // A copy within one surface reads the pixels as they were.
  QImage snapshot;
  if (srcImage == d.image) {
    snapshot = srcImage->copy(QRect(srcX, srcY, width, height));
    srcImage = &snapshot;
    srcX = 0;
    srcY = 0;
  }
  const QRect destRect(x, y, width, height);
  auto doRect = [&](const QRect& clipRect) {
    const QRect r = destRect.intersected(clipRect);
    for (int yy = r.top(); yy <= r.bottom(); ++yy) {
      QRgb* out = d.pixel(r.left(), yy);
      const int sy = srcY + (yy - y);
      for (int xx = r.left(); xx <= r.right(); ++xx, ++out) {
        QRgb s = 0;
        if (srcImage != nullptr) {
          const int sx = srcX + (xx - x);
          if (!srcImage->rect().contains(sx, sy)) continue;
          s = reinterpret_cast<const QRgb*>(srcImage->constScanLine(sy))[sx];
        }
        *out = rop(code, s, *out);
      }
    }
  };
  if (d.dc->clipIsRect) doRect(d.dc->clipBox);
  else
    for (const QRect& c : d.dc->clip) doRect(c);
  gdi_mark_drawn(d.dc, destRect);
  return TRUE;
}

void gdi_fill(DeviceContext* dc, QImage& image, const QRect& rect, QRgb color) {
  if (dc == nullptr || image.isNull()) return;
  gdi_update_clip(dc, image);
  if (!image.isDetached()) gdi_flush_bands_for(&image);   // see target()
  Target t;
  t.dc = dc;
  t.image = &image;
  t.bits = image.bits();
  t.bpl = image.bytesPerLine();
  fillSpan(t, rect, color);
}
