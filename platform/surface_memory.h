// Memory for window surfaces: a cap on their size, allocation that fails
// cleanly, and memory that goes back to the system once a surface shrinks.
#pragma once

#include <QImage>

#include <cstddef>

// A surface is at most this many pixels a side (256 MiB at 4 bytes a pixel).
// A larger client area draws into its top left part only; the rest keeps
// the class background. Said once on standard error.
constexpr int kMaxSurfaceSide = 8192;

// A surface for a client area of width x height (device pixels), filled with
// `fill`: capped at kMaxSurfaceSide a side, and halved again until the system
// gives the memory for it. Null (0 x 0) only when not even one pixel fits.
// Never throws.
QImage platform_allocate_surface(int width, int height, QRgb fill);

namespace tlrx_test {
// Surfaces of more than `bytes` fail to allocate as if memory had run out;
// 0 lifts the limit. ResetPlatform lifts it too and lets the note on
// standard error be said again.
void LimitSurfaceBytes(std::size_t bytes);
}  // namespace tlrx_test
