// What the drawing code offers the rest of the platform: the contexts the
// window code makes on its surfaces, bitmap objects made from images and
// back, a brush's colour, and a font object's Qt font.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>

#include "platform/types.h"

enum class DcKind { Paint, Window, Memory, Screen };

// Contexts that draw into a window's surface, made by the window code
// (window/window_dc.cpp): kind Paint or Window with the surface, or Screen
// (measuring only) with none. The context knows only the surface.
HDC gdi_new_dc(DcKind kind, QImage* surface, const QRegion& base);
// The base of contexts that are not limited to an update region.
const QRegion& gdi_everything();
// A context's kind (false for no context), the surface it draws into (null
// for none, or once it is gone), and the parts of it drawn since the
// context was made (device pixels).
bool gdi_dc_kind(HDC hdc, DcKind* kind);
const QImage* gdi_dc_surface(HDC hdc);
QRegion gdi_dc_drawn(HDC hdc);
// Something was drawn through the context since it was made.
bool platform_dc_drew(HDC hdc);
BOOL platform_free_dc(HDC hdc);
// Contexts drawing into this surface draw nothing from now on (its window
// let go of it).
void gdi_surface_gone(const QImage* surface);
// Ends the shared painter if it paints on this image (before the image is
// resized, replaced or freed).
void gdi_end_painter_on(const QImage* image);

// 0xAARRGGBB pixel of a COLORREF.
inline QRgb gdi_rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A bitmap object holding a copy of the image (converted to Format_RGB32).
HBITMAP platform_create_bitmap(const QImage& image);
// The image of a bitmap object, or null.
const QImage* platform_bitmap_image(HBITMAP bitmap);
// Colour of a class brush value (a brush handle or a system colour index + 1);
// false when it names no brush.
bool platform_brush_color(HBRUSH brush, COLORREF* color);
// The Qt font of a font object (or the system font for 0 / a stock font).
QFont platform_font(HFONT font);
