// The main window's place kept between runs (see window_place.h), in a
// profile file of its own:
//
//   [Window]
//   X=120
//   Y=80
//   Width=800
//   Height=600
//
// in Qt's logical pixels, the position as the window system reports the
// frame's: the unit of the default frame size too, so a saved place means
// the same window at every scale, as files written before always did. A maximised or minimised window leaves the last normal place
// written, so the next run opens at a normal size.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <string>

#include "platform/kernel.h"
#include "platform/window/shell_hooks.h"
#include "platform/window/window_shared.h"
#include "platform/window_place.h"

namespace {

constexpr char kSection[] = "Window";
constexpr char kX[] = "X";
constexpr char kY[] = "Y";
constexpr char kWidth[] = "Width";
constexpr char kHeight[] = "Height";
constexpr int kMissing = -100000;   // no such key
constexpr int kMinSide = 100;       // smaller saved sizes are not taken
constexpr int kMinShown = 48;       // this much of the window must be on a screen
// Far beyond any desktop, and far enough from the int range that no sum
// of a position and a size overflows: larger saved numbers are not taken.
constexpr int kMaxPlace = 1 << 20;

std::string g_className;
std::string g_fileName;
bool g_resetHookAdded = false;

void turnOff() {
  g_className.clear();
  g_fileName.clear();
}

bool ours(const PlatformWindow* w) {
  return !g_className.empty() && w != nullptr && w->parent == 0 && w->cls != nullptr &&
         w->cls->name == g_className && w->frame != nullptr;
}

int readNumber(const char* key) {
  return GetPrivateProfileInt(kSection, key, kMissing, g_fileName.c_str());
}

// A screen shows enough of the rectangle to take hold of it.
bool onAScreen(const QRect& r) {
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect seen = s->availableGeometry().intersected(r);
    if (seen.width() >= kMinShown && seen.height() >= kMinShown) return true;
  }
  return false;
}

// The size fits on some screen.
bool fitsAScreen(const QSize& size) {
  for (const QScreen* s : QGuiApplication::screens()) {
    const QSize avail = s->availableGeometry().size();
    if (size.width() <= avail.width() && size.height() <= avail.height()) return true;
  }
  return false;
}

// A new main window takes the saved place, where it is still on a screen.
void restorePlace(PlatformWindow* w, bool defaultPos, bool defaultSize) {
  if (!ours(w)) return;
  const int x = readNumber(kX), y = readNumber(kY), width = readNumber(kWidth),
            height = readNumber(kHeight);
  // Nothing saved, or nonsense (the file is the user's to edit).
  if (width < kMinSide || height < kMinSide || width > kMaxPlace || height > kMaxPlace) return;
  const QSize size(width, height);
  if (defaultSize && fitsAScreen(size)) w->frame->resize(size);
  const bool placed = x != kMissing && y != kMissing && x >= -kMaxPlace && x <= kMaxPlace &&
                      y >= -kMaxPlace && y <= kMaxPlace;
  if (defaultPos && placed && onAScreen(QRect(QPoint(x, y), w->frame->size()))) {
    w->frame->move(x, y);
  }
}

// The main window's place, written when it is destroyed.
void keepPlace(PlatformWindow* w) {
  if (!ours(w) || w->frame->isMaximized() || w->frame->isMinimized() || w->frame->isFullScreen()) {
    return;
  }
  const QPoint pos = w->frame->pos();
  const QSize size = w->frame->size();
  const struct {
    const char* key;
    int value;
  } rows[] = {{kX, pos.x()}, {kY, pos.y()}, {kWidth, size.width()}, {kHeight, size.height()}};
  // A write that fails has said why; the next ones would only say it again
  // (a full disk fails them all), so the place is given up there.
  for (const auto& row : rows) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", row.value);
    if (!WritePrivateProfileString(kSection, row.key, text, g_fileName.c_str())) return;
  }
}

}   // namespace

void RememberWindowPlace(const char* className, const char* fileName) {
  if (!g_resetHookAdded) {
    platform_add_reset_hook(turnOff);
    g_resetHookAdded = true;
  }
  if (className == nullptr || fileName == nullptr) {
    turnOff();
    return;
  }
  g_className = className;
  g_fileName = fileName;
  ShellHooks& shell = platform_shell_hooks();
  shell.restorePlace = restorePlace;
  shell.keepPlace = keepPlace;
}
