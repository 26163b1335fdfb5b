// Device contexts of windows: GetDC and ReleaseDC, and the context that
// BeginPaint hands out. The context itself (draw/) holds only the surface
// it draws into; which window that surface belongs to is known here.
#include "platform/draw/gdi_shared.h"
#include "platform/gdi.h"
#include "platform/window/window_impl.h"

HDC platform_paint_dc(HWND hWnd, const QRegion& region) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return 0;
  platform_make_surface(w);
  return gdi_new_dc(DcKind::Paint, &w->surface, region);
}

PlatformWindow* platform_dc_window(HDC hdc) {
  const QImage* surface = gdi_dc_surface(hdc);
  if (surface == nullptr) return nullptr;
  for (HWND h : platform_window_order()) {
    PlatformWindow* w = platform_window(h);
    if (w != nullptr && &w->surface == surface) return w;
  }
  return nullptr;
}

HDC GetDC(HWND hWnd) {
  if (hWnd == 0) {
    // The screen: a context for measuring text; drawing on it shows nothing.
    return gdi_new_dc(DcKind::Screen, nullptr, gdi_everything());
  }
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return 0;
  platform_make_surface(w);   // drawn on while it has never been shown
  return gdi_new_dc(DcKind::Window, &w->surface, gdi_everything());
}

int ReleaseDC(HWND hWnd, HDC hdc) {
  (void)hWnd;
  DcKind kind{};
  if (!gdi_dc_kind(hdc, &kind) || kind == DcKind::Paint || kind == DcKind::Memory) return 0;
  if (kind == DcKind::Window) platform_show_drawn(hdc);
  return platform_free_dc(hdc);
}
