// What the drawing code offers the rest of the platform: bitmap objects
// made from images and back, a brush's colour, and a font object's Qt font.
#pragma once

#include <QFont>
#include <QImage>

#include "platform/types.h"

// A bitmap object holding a copy of the image (converted to Format_RGB32).
HBITMAP platform_create_bitmap(const QImage& image);
// The image of a bitmap object, or null.
const QImage* platform_bitmap_image(HBITMAP bitmap);
// Colour of a class brush value (a brush handle or a system colour index + 1);
// false when it names no brush.
bool platform_brush_color(HBRUSH brush, COLORREF* color);
// The Qt font of a font object (or the system font for 0 / a stock font).
QFont platform_font(HFONT font);
