// Pixel operations held back and drawn band by band. A full rebuild draws
// thousands of fills, inversions, lines and glyph runs over a surface far
// larger than the processor's caches (eight megabytes at full HD), and
// drawing each where it falls makes almost every row of every shape a
// cache miss. Held back, they are drawn a band of rows at a time, every
// operation that meets the band in the order it was made, so each band is
// fetched once and stays in the cache while everything on it is drawn.
//
// Each operation changes its pixels from their own values only (set to a
// colour, or complemented), and the operations meeting one band are drawn
// in the order they were made, so every pixel goes through the same steps
// as when drawn at once: the result is the same to the bit.
//
// Only operations limited to one clip rectangle are held back. Whatever
// else touches a surface (the shared painter, BitBlt, a resize, a context
// freed, a reader of the pixels, bits() on a shared image, which copies it)
// calls gdi_flush_bands first: other threads may be drawing into it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstddef>

#include "platform/draw/raster_line.h"
#include "platform/draw/text_cache.h"

namespace platform_bands {

// Each rectangle or clip is within the image and not empty.
void fill(QImage& image, const QRect& rect, QRgb color);
void invert(QImage& image, const QRect& rect);
// A wide line from `from` to `to`, its ink within `ink` (its bounds), drawn
// within `clip`.
void wideLine(QImage& image, const platform_raster::WideLine::Box& ink, QPoint from, QPoint to,
              int width, const QRect& clip, QRgb color);
// A one-pixel line from (x0, y0) towards (x1, y1), its end pixel left out,
// the pixels within `clip` only.
void thinLine(QImage& image, int x0, int y0, int x1, int y1, const QRect& clip, QRgb color);
// Glyph ink: the runs, relative to `origin`, within `area`. The runs are
// read where they are, and kept until drawn.
void ink(QImage& image, const platform_text::Ink& runs, QPoint origin, const QRect& area,
         QRgb color);

}   // namespace platform_bands

// Draws everything held back. Cheap when nothing is.
void gdi_flush_bands();
// The same when what is held back is for this image.
void gdi_flush_bands_for(const QImage* image);
