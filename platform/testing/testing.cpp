// The test hooks: a headless Qt application, a fresh start per test, input
// delivered through the real widgets, timers fired at will, surfaces read
// back, live GDI counts and recorded messages. The program never calls these.
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/base/frame_clock.h"
#include "platform/base/reset.h"
#include "platform/draw/gdi_bands.h"
#include "platform/draw/gdi_impl.h"
#include "platform/draw/pixel_loop.h"
#include "platform/draw/text_cache.h"
#include "platform/messages.h"
#include "platform/serial/link_status.h"
#include "platform/testing/testing.h"
#include "platform/testing/testing_internal.h"
#include "platform/window/window_impl.h"
#include "platform/windows.h"

namespace {

// PumpMessages gives up after this many messages (a window that keeps
// invalidating itself would otherwise never let a test go on).
constexpr int kMaxPumped = 100000;

bool g_recording = false;
std::vector<tlrx_test::Delivered> g_recorded;
std::function<void(const tlrx_test::Delivered&)> g_deliveryObserver;
std::map<HWND, QRegion> g_shown;

void sendMouse(HWND hWnd, QEvent::Type type, int x, int y) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  const qreal dpr = platform_dpr(w);
  const QPointF local(x / dpr, y / dpr);
  const QPointF global = w->client->mapToGlobal(local);
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  // An open menu takes every click, as its grab does on a desktop.
  QWidget* popup = QApplication::activePopupWidget();
  QWidget* target = popup != nullptr ? popup : w->client;
  const QPointF at = popup != nullptr ? QPointF(popup->mapFromGlobal(global)) : local;
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, at, global, button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &e);
}

}   // namespace

namespace {

// The platform's one delivery observer: the recording and the benchmarks'
// observer both hear through it.
void delivered(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_recording) g_recorded.push_back({hWnd, msg, wParam, lParam});
  if (g_deliveryObserver) g_deliveryObserver({hWnd, msg, wParam, lParam});
  // A handle is used again once its window is gone: what the old one
  // showed is not the new one's.
  if (msg == WM_DESTROY) g_shown.erase(hWnd);
}

// The areas asked to be shown of each window (device pixels), since the
// last look.
void shown(HWND hWnd, const QRegion& region) { g_shown[hWnd] += region; }

QRegion takeShown(HWND hWnd) {
  const auto it = g_shown.find(hWnd);
  if (it == g_shown.end() || platform_window(hWnd) == nullptr) return QRegion();
  const QRegion r = it->second;
  g_shown.erase(it);
  return r;
}

}   // namespace

namespace tlrx_test {

void InitPlatform() {
  testing_watch_diagnostics();
  testing_watch_modal_moments();
  platform_observe_deliveries(delivered);
  platform_observe_shows(shown);
  if (QCoreApplication::instance() != nullptr) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "tlrx_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);   // lives as long as the test program
}

void ResetPlatform() {
  platform_reset_all();
  platform_reset_windows();
  platform_reset_queue();
  platform_reset_gdi();
  platform_frame_reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  platform_reset_queue();
  g_recording = false;
  g_recorded.clear();
  g_deliveryObserver = nullptr;
  g_shown.clear();
  UseTextRunCache(true);
  ReportTrueSystem();
}

void DeliverFromOutside(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

int PumpMessages() {
  int count = 0;
  MSG msg;
  // Twice: what the messages drew waits for the next display frame to be
  // shown; the second round hands it to Qt at once and lets Qt show it.
  for (int round = 0; round < 2; ++round) {
    while (count < kMaxPumped && platform_message_waiting(&msg) && msg.message != WM_QUIT) {
      if (!GetMessage(&msg, 0, 0, 0)) break;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      ++count;
    }
    platform_show_waiting();
  }
  return count;
}

void MouseDown(HWND hWnd, int x, int y) { sendMouse(hWnd, QEvent::MouseButtonPress, x, y); }
void MouseUp(HWND hWnd, int x, int y) { sendMouse(hWnd, QEvent::MouseButtonRelease, x, y); }
void MouseDrag(HWND hWnd, int x, int y) { sendMouse(hWnd, QEvent::MouseMove, x, y); }

void Click(HWND hWnd, int x, int y) {
  MouseDown(hWnd, x, y);
  MouseUp(hWnd, x, y);
}

void KeyDown(HWND hWnd, WPARAM vk, const std::string& text, bool shift, bool ctrl) {
  PlatformWindow* w = platform_window(hWnd);
  const int key = platform_qt_key_of(vk);
  if (w == nullptr || key == 0) return;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  if (shift) mods |= Qt::ShiftModifier;
  if (ctrl) mods |= Qt::ControlModifier;
  QKeyEvent e(QEvent::KeyPress, key, mods, QString::fromLatin1(text.c_str()));
  QCoreApplication::sendEvent(w->client, &e);
}

void FocusIn(HWND hWnd) {
  if (QWidget* widget = platform_widget(hWnd)) {
    QFocusEvent e(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(widget, &e);
  }
}

void FocusOut(HWND hWnd) {
  if (QWidget* widget = platform_widget(hWnd)) {
    QFocusEvent e(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(widget, &e);
  }
}

void SwitchAwayAndBack(HWND hWnd) {
  QWidget* frame = platform_frame_widget(hWnd);
  if (frame == nullptr) return;
  QWidget other;
  other.show();
  other.activateWindow();
  QCoreApplication::processEvents();
  frame->activateWindow();
  QCoreApplication::processEvents();
}

void CloseButton(HWND hWnd) {
  if (QWidget* frame = platform_frame_widget(hWnd)) {
    QCloseEvent e;
    QCoreApplication::sendEvent(frame, &e);
  }
}

void ResizeClient(HWND hWnd, int width, int height) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  const qreal dpr = platform_dpr(w);
  const QSize logical(qRound(std::max(width, 0) / dpr), qRound(std::max(height, 0) / dpr));
  if (w->parent == 0) {
    const int menu = w->menuBar ? w->menuBar->geometry().height() : 0;
    w->frame->resize(logical.width(), logical.height() + menu + platform_status_strip_height(w));
    platform_layout_frame(w);
  } else {
    w->client->resize(logical);
  }
  platform_sync_client_size(w);
}

void FireTimer(HWND hWnd, UINT id) { platform_mark_timer_due(hWnd, id); }

QImage Surface(HWND hWnd) {
  gdi_flush_bands();
  PlatformWindow* w = platform_window(hWnd);
  platform_make_surface(w);
  return w ? w->surface.copy() : QImage();
}

unsigned PixelAt(HWND hWnd, int x, int y) {
  gdi_flush_bands();
  PlatformWindow* w = platform_window(hWnd);
  platform_make_surface(w);
  if (w == nullptr || !w->surface.rect().contains(x, y)) return 0xFFFFFFFFu;
  return w->surface.pixel(x, y) & 0x00FFFFFFu;
}

// The fuzz targets compare whole surfaces after every input: a loop the
// fuzzer's coverage counts at every pixel would be most of their time.
TLRX_PIXEL_LOOP SurfacePixels PixelsOf(HWND hWnd) {
  gdi_flush_bands();
  SurfacePixels out;
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return out;
  platform_make_surface(w);
  out.width = w->surface.width();
  out.height = w->surface.height();
  // Row by row from the RGB32 surface: a whole-surface read is every
  // comparison of a picture test, and QImage::pixel a call per pixel.
  const auto width = static_cast<std::size_t>(out.width);
  out.pixels.resize(width * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(w->surface.constScanLine(y));
    unsigned* to = out.pixels.data() + width * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < width; ++x) to[x] = row[x] & 0x00FFFFFFu;
  }
  return out;
}

TLRX_PIXEL_LOOP std::uint64_t PixelHash(HWND hWnd, const RECT& area) {
  gdi_flush_bands();
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return 0;
  platform_make_surface(w);
  const QRect r = QRect(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1)) &
                  w->surface.rect();
  constexpr std::uint64_t kOffset = 14695981039346656037ull;   // FNV-1a, 64 bits
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t h = kOffset;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(w->surface.constScanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) h = (h ^ (row[x] & 0x00FFFFFFu)) * kPrime;
  }
  return h;
}

int LiveGdiObjects() { return platform_live_gdi_objects(); }
int LiveDCs() { return platform_live_dcs(); }

RECT TakeShownArea(HWND hWnd) {
  const QRegion shown = takeShown(hWnd);
  if (shown.isEmpty()) return RECT{0, 0, 0, 0};
  const QRect r = shown.boundingRect();
  return RECT{static_cast<std::int16_t>(r.left()), static_cast<std::int16_t>(r.top()),
              static_cast<std::int16_t>(r.right() + 1), static_cast<std::int16_t>(r.bottom() + 1)};
}

long TakeShownPixels(HWND hWnd) {
  long pixels = 0;
  for (const QRect& r : takeShown(hWnd)) pixels += static_cast<long>(r.width()) * r.height();
  return pixels;
}

RECT ChildRect(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || w->parent == 0) return RECT{0, 0, 0, 0};
  const qreal dpr = platform_dpr(w);
  const QRect g = w->client->geometry();
  auto dev = [dpr](int v) { return static_cast<std::int16_t>(qRound(v * dpr)); };
  return RECT{dev(g.left()), dev(g.top()), dev(g.left() + g.width()), dev(g.top() + g.height())};
}

int CachedTextRuns() { return platform_text::size(); }
int CachedTextRunsWithInk() { return platform_text::sizeWithInk(); }
int TextRunCapacity() { return platform_text::capacity(); }

void UseTextRunCache(bool on) {
  platform_text::clear();
  platform_text::setEnabled(on);
}

void StartRecordingMessages() {
  g_recorded.clear();
  g_recording = true;
}

std::vector<Delivered> StopRecordingMessages() {
  g_recording = false;
  std::vector<Delivered> out;
  out.swap(g_recorded);
  return out;
}

void ObserveDeliveries(std::function<void(const Delivered&)> observer) {
  g_deliveryObserver = std::move(observer);
}

}   // namespace tlrx_test
