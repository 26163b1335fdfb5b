// Private to the GDI files of the platform: device contexts and objects as
// records, the one shared QPainter, and the raw pixel helpers that draw
// straight into a surface's scanlines.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <memory>

#include "platform/draw/dirty_boxes.h"
#include "platform/draw/gdi_shared.h"
#include "platform/types.h"

enum class GdiType { Pen, Brush, Font, Region, Bitmap };

struct GdiObject {
  GdiType type = GdiType::Pen;
  bool stock = false;
  int selected = 0;   // device contexts holding it selected

  // Pens and brushes
  COLORREF color = 0;
  int penStyle = PS_SOLID;
  int penWidth = 1;      // pixels, >= 1
  bool hollow = false;   // null brush

  // Fonts
  LOGFONT lf{};
  QFont font;
  std::unique_ptr<QFontMetrics> metrics;
  QString runKey;   // its text runs in the text cache

  // Regions (device pixels)
  QRegion region;

  // Bitmaps (Format_RGB32)
  QImage image;
};

struct DeviceContext {
  HDC hdc = 0;
  DcKind kind = DcKind::Window;
  QImage* surface = nullptr;   // Paint, Window: the surface drawn into (null once it is gone)
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  HBITMAP bitmap = 0;   // Memory: the selected bitmap

  QRegion base;             // Paint: the update region; others: everything
  bool hasClip = false;     // a clip region was selected
  QRegion selectedClip;     // its copy
  QRegion clip;             // effective: base ∩ selected ∩ target bounds
  QRect clipBox;            // bounding box of clip
  bool clipIsRect = true;   // clip is exactly clipBox
  QSize clipFor;            // target size the clip was computed for

  QPoint cp{0, 0};   // current position
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int mapMode = MM_TEXT;
  bool drew = false;   // something was drawn (the widget must show it)
  DirtyBoxes dirty;    // boxes around the pixels drawn, within the clip
};

DeviceContext* gdi_dc(HDC hdc);
GdiObject* gdi_object(HGDIOBJ obj);
// The image a context draws into, or null (dead window).
QImage* gdi_target(DeviceContext* dc);
// Brings the effective clip up to date with the target's size.
void gdi_update_clip(DeviceContext* dc, const QImage& target);
// The shared painter, begun on the context's target with its clip; null
// when the context cannot draw.
QPainter* gdi_painter(DeviceContext* dc);
void gdi_end_painter();
// Fills a rectangle (right/bottom excluded) clipped to the context's clip.
void gdi_fill(DeviceContext* dc, QImage& target, const QRect& rect, QRgb color);
// Records that the pixels of `area` (or some of them) may have changed, so
// the end of the paint shows that part only. The clip must be up to date.
inline void gdi_mark_drawn(DeviceContext* dc, const QRect& area) {
  dc->drew = true;
  dc->dirty.add(area.intersected(dc->clipBox));
}

// Font helpers (text.cpp)
void gdi_resolve_font(GdiObject* font);
GdiObject* gdi_dc_font(DeviceContext* dc);

int platform_live_gdi_objects();
int platform_live_dcs();
// Enters a new (non-stock) object in the table and counts it; 0 when full.
HGDIOBJ platform_add_gdi_object(std::unique_ptr<GdiObject> object);
