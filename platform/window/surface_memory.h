// Memory for window surfaces: a cap on their size, allocation that fails
// cleanly, and memory that goes back to the system once a surface shrinks.
#pragma once

#include <QImage>

#include <cstddef>

// A surface is at most this many pixels a side (256 MiB at 4 bytes a pixel).
// A larger client area draws into its top left part only; the rest keeps
// the class background. Said once on standard error.
constexpr int kMaxSurfaceSide = 8192;

// The size of a surface for a client area of width x height (device
// pixels, each at least 0): capped at kMaxSurfaceSide a side. The first
// size past the cap is said once on standard error, whichever memory the
// surface then comes from.
QSize platform_capped_surface_size(int width, int height);

// A surface for a client area of width x height (device pixels), its pixels
// not set: capped at kMaxSurfaceSide a side, and halved again until the
// system gives the memory for it. Null (0 x 0) only when not even one pixel
// fits. Never throws.
QImage platform_allocate_surface(int width, int height);

// Surfaces of more than `bytes` fail to allocate from now on, as if memory
// had run out (0 lifts the limit; so does a reset, which also lets the
// notes above be said again).
void platform_set_surface_limit(std::size_t bytes);
