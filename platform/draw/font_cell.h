// The pixel size of a font whose character cell is to be a given height.
#pragma once

#include <QFont>

// The largest pixel size, from 1 to maxPixelSize, at which f's cell
// (QFontMetrics::height) is no taller than `cell`; 1 when even that is
// taller. Only f's pixel size is changed on the copy it measures.
int platform_pixel_size_for_cell(QFont f, int cell, int maxPixelSize);
