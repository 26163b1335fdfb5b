// GDI objects and device contexts: the handle tables, stock objects, pens,
// brushes, regions, bitmaps, selection, clipping, system colours, device
// capabilities, MulDiv, and the one shared QPainter.
//
// Stock objects live at fixed handles and are never deleted or counted;
// every other object is counted so tests can see a leak. Sections: tables /
// stock objects / painter / contexts / objects / selection and clipping /
// queries.
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/base/handle_table.h"
#include "platform/draw/gdi_bands.h"
#include "platform/draw/gdi_impl.h"
#include "platform/gdi.h"

namespace {

// ===========================================================================
// Tables
// ===========================================================================
constexpr HGDIOBJ kStockBase = 0x100;   // stock object n is kStockBase + n
// Indices 0 to 16 map to handles 0x100 to 0x110, so the default bitmap lands at 0x111, still below
// kFirstObject. A higher stock index would need this count raised, and the default bitmap moves up
// with it.
constexpr int kStockCount = 17;
constexpr HGDIOBJ kDefaultBitmap = kStockBase + kStockCount;   // 1x1, of fresh memory contexts
constexpr HGDIOBJ kFirstObject = 0x200;
constexpr int kLogPixels = 96;   // pixels per inch, always
constexpr int kBitsPerPixel = 24;

HandleTable<GdiObject, kFirstObject> g_objects;   // stock objects sit below kFirstObject
HandleTable<DeviceContext, 1> g_dcs;
// Raised in addObject, lowered in DeleteObject and zeroed by platform_reset_gdi. makeStock writes
// into the table directly and so leaves it alone.
int g_liveObjects = 0;
int g_liveDcs = 0;
// Stays true through platform_reset_gdi, which keeps the stock objects in the table.
bool g_stockMade = false;

// Classic fixed system colours, by index (never the desktop theme).
constexpr COLORREF kSysColors[] = {
    RGB(192, 192, 192),   // 0 scroll bar
    RGB(192, 192, 192),   // 1 desktop
    RGB(0, 0, 128),       // 2 active caption
    RGB(255, 255, 255),   // 3 inactive caption
    RGB(255, 255, 255),   // 4 menu
    RGB(255, 255, 255),   // 5 window
    RGB(0, 0, 0),         // 6 window frame
    RGB(0, 0, 0),         // 7 menu text
    RGB(0, 0, 0),         // 8 window text
    RGB(255, 255, 255),   // 9 caption text
    RGB(192, 192, 192),   // 10 active border
    RGB(192, 192, 192),   // 11 inactive border
    RGB(192, 192, 192),   // 12 application workspace
    RGB(0, 0, 128),       // 13 highlight
    RGB(255, 255, 255),   // 14 highlight text
    RGB(192, 192, 192),   // 15 button face
    RGB(128, 128, 128),   // 16 button shadow
    RGB(128, 128, 128),   // 17 grey text
    RGB(0, 0, 0),         // 18 button text
    RGB(0, 0, 0),         // 19 inactive caption text
    RGB(255, 255, 255),   // 20 button highlight
};
constexpr int kSysColorCount = static_cast<int>(std::size(kSysColors));

// ===========================================================================
// Stock objects
// ===========================================================================
struct StockRow {
  // Added to kStockBase to give the handle. No row has index 9 or 15, so those two slots stay
  // empty and GetStockObject answers 0 for them.
  int index;
  GdiType type;
  COLORREF color;
  bool hollow;      // null brush or null pen
  int fontHeight;   // fonts: cell height; 0 for other objects
  BYTE pitchAndFamily;
};
constexpr BYTE kFixedModern = FIXED_PITCH | FF_MODERN;
constexpr StockRow kStock[] = {
    {WHITE_BRUSH, GdiType::Brush, RGB(255, 255, 255), false, 0, 0},
    {LTGRAY_BRUSH, GdiType::Brush, RGB(192, 192, 192), false, 0, 0},
    {GRAY_BRUSH, GdiType::Brush, RGB(128, 128, 128), false, 0, 0},
    {DKGRAY_BRUSH, GdiType::Brush, RGB(64, 64, 64), false, 0, 0},
    {BLACK_BRUSH, GdiType::Brush, RGB(0, 0, 0), false, 0, 0},
    {NULL_BRUSH, GdiType::Brush, 0, true, 0, 0},
    {WHITE_PEN, GdiType::Pen, RGB(255, 255, 255), false, 0, 0},
    {BLACK_PEN, GdiType::Pen, RGB(0, 0, 0), false, 0, 0},
    {NULL_PEN, GdiType::Pen, 0, true, 0, 0},
    {10, GdiType::Font, 0, false, 12, kFixedModern},                         // OEM fixed
    {11, GdiType::Font, 0, false, 12, kFixedModern},                         // ANSI fixed
    {12, GdiType::Font, 0, false, 13, VARIABLE_PITCH | FF_SWISS},            // ANSI variable
    {SYSTEM_FONT, GdiType::Font, 0, false, 16, VARIABLE_PITCH | FF_SWISS},   // system
    {14, GdiType::Font, 0, false, 16, VARIABLE_PITCH | FF_SWISS},            // device default
    {16, GdiType::Font, 0, false, 16, kFixedModern},                         // system fixed
};

// Runs its body once. addObject, gdi_object, newDc and GetStockObject call it first, so a stock
// handle resolves even before anything has been created.
void makeStock() {
  if (g_stockMade) return;
  g_stockMade = true;
  for (const StockRow& row : kStock) {
    auto o = std::make_unique<GdiObject>();
    o->type = row.type;
    o->stock = true;
    o->color = row.color;
    o->hollow = row.hollow;
    if (row.type == GdiType::Pen && row.hollow) o->penStyle = PS_NULL;
    if (row.type == GdiType::Font) {   // resolved when first used
      o->lf.lfHeight = static_cast<std::int16_t>(row.fontHeight);
      o->lf.lfPitchAndFamily = row.pitchAndFamily;
    }
    g_objects[kStockBase + row.index] = std::move(o);
  }
  auto bitmap = std::make_unique<GdiObject>();
  bitmap->type = GdiType::Bitmap;
  bitmap->stock = true;
  // A QImage made from a size has uninitialised pixels, hence the fill. With this bitmap a memory
  // context has a target before the caller selects one of its own.
  bitmap->image = QImage(1, 1, QImage::Format_RGB32);
  bitmap->image.fill(Qt::black);
  g_objects[kDefaultBitmap] = std::move(bitmap);
}

// Pens and brushes are made and deleted around every line the host draws
// (a rebuild makes one per segment), and a record also holds a font, a
// region and an image, whose making and freeing cost more than the pen:
// the records of deleted pens and brushes are kept for the next ones.
constexpr std::size_t kSpareRecords = 8;
// Holds at most kSpareRecords entries, already cleared by freeRecord. They are in no table, so
// they have no handle and are not in g_liveObjects.
std::vector<std::unique_ptr<GdiObject>> g_spareRecords;

// Hands out a cleared spare if there is one, else a new record. The type may still be that of the
// deleted object, so the caller must set it.
std::unique_ptr<GdiObject> newRecord() {
  if (g_spareRecords.empty()) return std::make_unique<GdiObject>();
  std::unique_ptr<GdiObject> o = std::move(g_spareRecords.back());
  g_spareRecords.pop_back();
  return o;
}

// Keeps the record of a pen or brush that holds nothing else, as new;
// frees any other.
void freeRecord(std::unique_ptr<GdiObject> o) {
  // The image, region, metrics and run key are not cleared below, so a record that holds any of
  // them must not be kept: its next owner would inherit them.
  const bool plain = (o->type == GdiType::Pen || o->type == GdiType::Brush) && o->image.isNull() &&
                     o->region.isEmpty() && o->metrics == nullptr && o->runKey.isEmpty();
  // Returning here destroys the record, since the parameter owns it. That also happens to a plain
  // pen or brush once eight spares are waiting.
  if (!plain || g_spareRecords.size() >= kSpareRecords) return;
  // CreatePen and CreateSolidBrush count on these values for what they don't set: a brush made
  // from the record of a null pen would otherwise come out hollow. A new field that pens or
  // brushes use must be cleared here too.
  o->stock = false;
  o->selected = 0;
  o->color = 0;
  o->penStyle = PS_SOLID;
  o->penWidth = 1;
  o->hollow = false;
  o->lf = LOGFONT{};
  g_spareRecords.push_back(std::move(o));
}

// Takes ownership and returns the new handle. When the table has no free handle it returns 0, the
// object is destroyed with the parameter, and the live count is unchanged.
HGDIOBJ addObject(std::unique_ptr<GdiObject> o) {
  makeStock();
  const HGDIOBJ h = g_objects.NextFree();
  if (h == 0) return 0;
  g_objects[h] = std::move(o);
  ++g_liveObjects;
  return h;
}

HGDIOBJ stockHandle(int index) { return static_cast<HGDIOBJ>(kStockBase + index); }

// ===========================================================================
// Painter: one for the whole platform, so no primitive begins its own
// ===========================================================================
QPainter g_painter;
// The context and image the painter is active on, 0 and null when it is idle. gdi_painter compares
// them, and the clip last set, to decide whether the painter can go on as it is.
HDC g_painterDc = 0;
const QImage* g_painterImage = nullptr;
QRegion g_painterClip;

}   // namespace

// g_painterClip may keep its old value here, because gdi_painter sets it again after every begin.
void gdi_end_painter() {
  if (g_painter.isActive()) g_painter.end();
  g_painterDc = 0;
  g_painterImage = nullptr;
}

void gdi_end_painter_on(const QImage* image) {
  // The image is about to change or go: what is held back for it is drawn.
  gdi_flush_bands_for(image);
  if (g_painterImage == image) gdi_end_painter();
}

// Returns the shared painter, ready for this context's target and clip, or null when there is no
// image to draw on. A later call for another context moves the same painter there, so the pointer
// should not be kept across calls.
QPainter* gdi_painter(DeviceContext* dc) {
  gdi_flush_bands();   // the painter draws over what came before
  QImage* target = gdi_target(dc);
  if (target == nullptr || target->isNull()) return nullptr;
  // Must come before the comparisons below, which read dc->clip.
  gdi_update_clip(dc, *target);
  // Two contexts on one surface still get separate begins, because the handle is compared as well
  // as the image.
  if (!g_painter.isActive() || g_painterDc != dc->hdc || g_painterImage != target) {
    gdi_end_painter();
    if (!g_painter.begin(target)) return nullptr;
    g_painter.setRenderHint(QPainter::Antialiasing, false);
    g_painter.setRenderHint(QPainter::TextAntialiasing, false);
    g_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    g_painterDc = dc->hdc;
    g_painterImage = target;
    g_painterClip = QRegion();
    g_painter.setClipRegion(dc->clip);
    g_painterClip = dc->clip;
  } else if (g_painterClip != dc->clip) {
    // Same context and image, so a changed clip is applied without the cost of ending and
    // beginning again.
    g_painter.setClipRegion(dc->clip);
    g_painterClip = dc->clip;
  }
  return &g_painter;
}

// ===========================================================================
// Contexts
// ===========================================================================
DeviceContext* gdi_dc(HDC hdc) { return g_dcs.Find(hdc); }

GdiObject* gdi_object(HGDIOBJ obj) {
  makeStock();
  return g_objects.Find(obj);
}

// The image a context draws into: the window surface for Paint and Window, the selected bitmap's
// image for Memory and Screen. Null for a null context or once gdi_surface_gone has cleared the
// surface. The pointer leads into the bitmap object, which DeleteObject refuses to free while it
// is selected.
QImage* gdi_target(DeviceContext* dc) {
  if (dc == nullptr) return nullptr;
  switch (dc->kind) {
    case DcKind::Paint:
    case DcKind::Window: return dc->surface;
    case DcKind::Memory:
    case DcKind::Screen: {
      GdiObject* b = gdi_object(dc->bitmap);
      return b ? &b->image : nullptr;
    }
  }
  return nullptr;
}

void gdi_update_clip(DeviceContext* dc, const QImage& target) {
  // The clip is cached for one target size. A resized surface is noticed here by itself, but a
  // change of the selected clip is not: that needs invalidateClip.
  if (dc->clipFor == target.size() && !dc->clipFor.isEmpty()) return;
  // On a 640x480 target with the unlimited base this gives (0,0)-(640,480); a selected clip of
  // (10,10)-(700,100) then narrows it to (10,10)-(640,100).
  QRegion r = dc->base.intersected(target.rect());
  if (dc->hasClip) r = r.intersected(dc->selectedClip);
  dc->clip = r;
  dc->clipBox = r.boundingRect();
  // An empty region counts as a rectangle here, so GetClipBox tests for emptiness first.
  dc->clipIsRect = r.rectCount() <= 1;
  dc->clipFor = target.size();
}

namespace {

// A default QSize is -1 by -1, which isEmpty() reports as empty, so the next gdi_update_clip works
// the clip out again.
void invalidateClip(DeviceContext* dc) { dc->clipFor = QSize(); }

HDC newDc(DcKind kind, QImage* surface, const QRegion& base) {
  makeStock();
  const HDC h = g_dcs.NextFree();
  if (h == 0) return 0;
  auto dc = std::make_unique<DeviceContext>();
  dc->hdc = h;
  dc->kind = kind;
  dc->surface = surface;
  dc->base = base;
  // The defaults go in without select(), so their selection counts are not raised. That does no
  // harm to stock objects, which DeleteObject refuses whatever their count.
  dc->pen = stockHandle(BLACK_PEN);
  dc->brush = stockHandle(WHITE_BRUSH);
  dc->font = stockHandle(SYSTEM_FONT);
  dc->bitmap = (kind == DcKind::Memory || kind == DcKind::Screen) ? kDefaultBitmap : 0;
  g_dcs[h] = std::move(dc);
  ++g_liveDcs;
  return h;
}

void unselect(HGDIOBJ h) {
  // The test for > 0 matters for the default objects of a context, which were never counted in:
  // without it their count would go negative.
  if (GdiObject* o = gdi_object(h); o != nullptr && o->selected > 0) --o->selected;
}

void select(HGDIOBJ h) {
  if (GdiObject* o = gdi_object(h)) ++o->selected;
}

}   // namespace

const QRegion& gdi_everything() {
  // As large as any surface can be.
  static const QRegion everything(0, 0, 0x8000, 0x8000);
  return everything;
}

HDC gdi_new_dc(DcKind kind, QImage* surface, const QRegion& base) {
  return newDc(kind, kind == DcKind::Screen ? nullptr : surface, base);
}

// The contexts stay in the table with their handles valid; gdi_target then returns null for them.
// Empty slots of the table are skipped.
void gdi_surface_gone(const QImage* surface) {
  for (auto& dc : g_dcs)
    if (dc && (dc->kind == DcKind::Paint || dc->kind == DcKind::Window) && dc->surface == surface)
      dc->surface = nullptr;
}

// Leaves *kind untouched when it returns false.
bool gdi_dc_kind(HDC hdc, DcKind* kind) {
  const DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return false;
  *kind = dc->kind;
  return true;
}

// Null for a memory context too, even with a bitmap selected: its image is reached through
// gdi_target instead.
const QImage* gdi_dc_surface(HDC hdc) {
  const DeviceContext* dc = gdi_dc(hdc);
  return dc != nullptr ? dc->surface : nullptr;
}

QRegion gdi_dc_drawn(HDC hdc) {
  const DeviceContext* dc = gdi_dc(hdc);
  return dc != nullptr && !dc->dirty.isEmpty() ? dc->dirty.region() : QRegion();
}

bool platform_dc_drew(HDC hdc) {
  DeviceContext* dc = gdi_dc(hdc);
  return dc != nullptr && dc->drew;
}

// Frees a context of any kind, where DeleteDC takes memory contexts only. The flush needs the
// target, so it runs while the context and its bitmap are still in place.
BOOL platform_free_dc(HDC hdc) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return FALSE;
  gdi_flush_bands_for(
      gdi_target(dc));   // the context's drawing is done: it reaches the surface now
  // Otherwise g_painterDc would go on naming a freed handle, and a later context given the same
  // handle could be taken for the one being painted.
  if (g_painterDc == hdc) gdi_end_painter();
  unselect(dc->pen);
  unselect(dc->brush);
  unselect(dc->font);
  // SelectObject accepts bitmaps for memory contexts only, so no other kind has a bitmap to
  // release.
  if (dc->kind == DcKind::Memory) unselect(dc->bitmap);
  g_dcs[hdc].reset();
  --g_liveDcs;
  return TRUE;
}

HDC CreateCompatibleDC(HDC hdc) {
  (void)hdc;
  return newDc(DcKind::Memory, nullptr, gdi_everything());
}

BOOL DeleteDC(HDC hdc) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr || dc->kind != DcKind::Memory) return FALSE;
  return platform_free_dc(hdc);
}

// ===========================================================================
// Objects
// ===========================================================================
HPEN CreatePen(int style, int width, COLORREF color) {
  std::unique_ptr<GdiObject> o = newRecord();
  o->type = GdiType::Pen;
  o->penStyle = style == PS_NULL ? PS_NULL : PS_SOLID;   // other styles draw solid
  o->hollow = style == PS_NULL;
  // A width of 0 or below becomes 1, and 40000 becomes 32767.
  o->penWidth = std::clamp(width, 1, 0x7FFF);
  // Keeps the three colour bytes and drops the top one: 0x02FF8000 is stored as 0x00FF8000.
  o->color = color & 0x00FFFFFF;
  return addObject(std::move(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  std::unique_ptr<GdiObject> o = newRecord();
  o->type = GdiType::Brush;
  o->color = color & 0x00FFFFFF;
  return addObject(std::move(o));
}

HGDIOBJ GetStockObject(int index) {
  makeStock();
  if (index < 0 || index >= kStockCount) return 0;
  return g_objects[stockHandle(index)] ? stockHandle(index) : 0;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto o = std::make_unique<GdiObject>();
  o->type = GdiType::Region;
  // Corners may come in either order; they are sorted so that the size below is not negative.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // RECT edges exclude right and bottom, while QRect corners are inclusive. (10,20,30,50) becomes
  // corners (10,20) and (29,49), 20 by 30 pixels; equal left and right give an empty region.
  o->region = QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  return addObject(std::move(o));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (rect == nullptr) return 0;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  (void)hdc;
  constexpr int kMaxSide = 0x7FFF;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return 0;
  image.fill(Qt::black);
  auto o = std::make_unique<GdiObject>();
  o->type = GdiType::Bitmap;
  o->image = std::move(image);
  return addObject(std::move(o));
}

HBITMAP platform_create_bitmap(const QImage& image) {
  if (image.isNull()) return 0;
  auto o = std::make_unique<GdiObject>();
  o->type = GdiType::Bitmap;
  o->image = image.convertToFormat(QImage::Format_RGB32);
  return addObject(std::move(o));
}

const QImage* platform_bitmap_image(HBITMAP bitmap) {
  // Drawing held back in bands must reach the image before the caller reads its pixels.
  gdi_flush_bands();
  GdiObject* o = gdi_object(bitmap);
  return (o != nullptr && o->type == GdiType::Bitmap) ? &o->image : nullptr;
}

BOOL DeleteObject(HGDIOBJ obj) {
  GdiObject* o = gdi_object(obj);
  // A selected object must be selected out of every context first; until then the call fails and
  // changes nothing.
  if (o == nullptr || o->stock || o->selected > 0) return FALSE;
  // Must come before the record leaves the table, while the image the painter may be on still
  // exists.
  gdi_end_painter_on(&o->image);
  freeRecord(std::move(g_objects[obj]));
  --g_liveObjects;
  return TRUE;
}

bool platform_brush_color(HBRUSH brush, COLORREF* color) {
  constexpr HBRUSH kLastSysColorBrush = kSysColorCount;   // COLOR_x + 1
  if (brush == 0) return false;
  // Values 1 to 21 are system colours plus one, so 6 gives kSysColors[5], the window colour. Brush
  // handles start at 0x100, so the two ranges cannot meet.
  if (brush <= kLastSysColorBrush) {
    *color = kSysColors[brush - 1];
    return true;
  }
  GdiObject* o = gdi_object(brush);
  if (o == nullptr || o->type != GdiType::Brush || o->hollow) return false;
  *color = o->color;
  return true;
}

// ===========================================================================
// Selection and clipping
// ===========================================================================
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  DeviceContext* dc = gdi_dc(hdc);
  GdiObject* o = gdi_object(obj);
  if (dc == nullptr || o == nullptr) return 0;
  HGDIOBJ* slot = nullptr;
  switch (o->type) {
    case GdiType::Pen: slot = &dc->pen; break;
    case GdiType::Brush: slot = &dc->brush; break;
    case GdiType::Font: slot = &dc->font; break;
    // For a region the result is the kind of the resulting clip, as from SelectClipRgn, not a
    // previous handle to select back later.
    case GdiType::Region: return static_cast<HGDIOBJ>(SelectClipRgn(hdc, obj));
    case GdiType::Bitmap:
      if (dc->kind != DcKind::Memory) return 0;
      // The painter is on the outgoing bitmap's image, so it ends before the slot changes.
      if (g_painterDc == hdc) gdi_end_painter();
      slot = &dc->bitmap;
      invalidateClip(dc);
      break;
  }
  if (slot == nullptr) return 0;
  HGDIOBJ old = *slot;
  // Selecting the current object again leaves its count alone.
  if (old == obj) return old;
  unselect(old);
  select(obj);
  *slot = obj;
  return old;
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return ERROR;
  if (rgn == 0) {
    dc->hasClip = false;
    dc->selectedClip = QRegion();
  } else {
    GdiObject* o = gdi_object(rgn);
    if (o == nullptr || o->type != GdiType::Region) return ERROR;
    dc->hasClip = true;
    dc->selectedClip = o->region;   // the context keeps its own copy
  }
  // Must precede GetClipBox, which would otherwise answer from the cached clip of the same target
  // size.
  invalidateClip(dc);
  RECT box;
  return GetClipBox(hdc, &box);
}

int GetClipBox(HDC hdc, RECT* rect) {
  DeviceContext* dc = gdi_dc(hdc);
  // Cleared before any test, so the caller gets an empty rectangle with ERROR and NULLREGION.
  if (rect != nullptr) *rect = RECT{0, 0, 0, 0};
  if (dc == nullptr) return ERROR;
  QImage* target = gdi_target(dc);
  if (target == nullptr) return NULLREGION;
  gdi_update_clip(dc, *target);
  if (dc->clip.isEmpty()) return NULLREGION;
  if (rect != nullptr) {
    // QRect's right() and bottom() are the last pixel inside, hence the + 1: a box from 10 that is
    // 20 wide has right() 29 and yields 30.
    const QRect& b = dc->clipBox;
    *rect = RECT{static_cast<std::int16_t>(b.left()), static_cast<std::int16_t>(b.top()),
                 static_cast<std::int16_t>(b.right() + 1),
                 static_cast<std::int16_t>(b.bottom() + 1)};
  }
  return dc->clipIsRect ? SIMPLEREGION : COMPLEXREGION;
}

// ===========================================================================
// Queries
// ===========================================================================
DWORD GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  return kSysColors[index];
}

int GetDeviceCaps(HDC hdc, int index) {
  DeviceContext* dc = gdi_dc(hdc);
  // gdi_target accepts null, so an unknown context still gets the resolution and colour depth, and
  // 0 for the sizes. A memory context with its default bitmap reports 1 by 1.
  QImage* target = gdi_target(dc);
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return kLogPixels;
    case BITSPIXEL: return kBitsPerPixel;
    case HORZRES: return target ? target->width() : 0;
    case VERTRES: return target ? target->height() : 0;
    default: return 0;
  }
}

int GetMapMode(HDC hdc) {
  DeviceContext* dc = gdi_dc(hdc);
  return dc ? dc->mapMode : 0;
}

int SetMapMode(HDC hdc, int mode) {
  DeviceContext* dc = gdi_dc(hdc);
  if (dc == nullptr) return 0;
  int old = dc->mapMode;
  dc->mapMode = mode;   // only MM_TEXT draws: one unit per pixel
  return old;
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product of two 32-bit values fits in 64 bits, so only the quotient needs a range check.
  const long long product = static_cast<long long>(number) * numerator;
  long long q = product / denominator;
  // Division truncates toward zero and the remainder decides the rounding. 10 * 96 / 72 gives 13
  // remainder 24, and 48 < 72 keeps 13; -7 * 1 / 2 gives -3 remainder -1, and 2 >= 2 moves it to
  // -4.
  const long long r = product % denominator;
  // Round half away from zero.
  if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(denominator)))
    q += ((product < 0) != (denominator < 0)) ? -1 : 1;
  // An overflow gives -1, as a zero denominator does, so callers cannot tell either from a true
  // result of -1.
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

void platform_reset_gdi() {
  // Bands and painter are finished first, while the images they draw on still exist.
  gdi_flush_bands();
  gdi_end_painter();
  for (auto& dc : g_dcs) dc.reset();
  // Starts at kFirstObject, so the stock objects and the default bitmap survive.
  for (size_t h = kFirstObject; h < HandleTable<GdiObject, kFirstObject>::kSpace; ++h)
    g_objects[static_cast<HGDIOBJ>(h)].reset();
  // The contexts were dropped without unselect(), so counts they left on the surviving stock
  // objects are cleared here.
  for (auto& o : g_objects)
    if (o) o->selected = 0;
  g_liveObjects = 0;
  g_liveDcs = 0;
  g_objects.Rewind();
  g_dcs.Rewind();
}

int platform_live_gdi_objects() { return g_liveObjects; }
int platform_live_dcs() { return g_liveDcs; }

// Takes ownership of an object built by the caller. It is counted like the others, so it needs a
// DeleteObject; 0 means the table was full and the object is gone.
HGDIOBJ platform_add_gdi_object(std::unique_ptr<GdiObject> object) {
  return addObject(std::move(object));
}
