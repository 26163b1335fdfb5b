// The test hooks for keys as Qt reports them from a keyboard: any Qt key
// with its modifiers and text, text an input method commits, and how the
// menu bar shows that it has the keys. The program never calls these.
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenuBar>

#include "platform/messages.h"
#include "platform/testing/testing.h"
#include "platform/window/window_impl.h"
#include "platform/window/window_shared.h"
#include "platform/windows.h"

namespace {

// Where the keyboard is: the open menu, else Qt's focus widget, else the
// client of the window with the focus.
QWidget* keyboardWidget() {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  PlatformWindow* w = platform_window(GetFocus());
  return w != nullptr ? w->client : nullptr;
}

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void sendQtKey(QEvent::Type type, int qtKey, int modFlags, const std::string& text) {
  QWidget* target = keyboardWidget();
  if (target == nullptr) return;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  if (modFlags & tlrx_test::kModShift) mods |= Qt::ShiftModifier;
  if (modFlags & tlrx_test::kModCtrl) mods |= Qt::ControlModifier;
  if (modFlags & tlrx_test::kModAlt) mods |= Qt::AltModifier;
  const QString qtext = fromUtf8(text);
  if (type == QEvent::KeyPress) {
    // As Qt delivers a typed key: the shortcut check first, then the press.
    QKeyEvent over(QEvent::ShortcutOverride, qtKey, mods, qtext);
    QCoreApplication::sendEvent(target, &over);
    target = keyboardWidget();
    if (target == nullptr) return;
  }
  QKeyEvent e(type, qtKey, mods, qtext);
  QCoreApplication::sendEvent(target, &e);
}

QMenuBar* menuBarOf(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  return w == nullptr ? nullptr : qobject_cast<QMenuBar*>(w->menuBar);
}

}   // namespace

namespace tlrx_test {

int QtKeyOf(WPARAM vk) { return platform_qt_key_of(vk); }

int QtKeyOfSymbol(const std::string& symbol) {
  const QList<uint> chars = fromUtf8(symbol).toUcs4();
  return chars.size() == 1 ? static_cast<int>(QChar::toUpper(chars.front())) : 0;
}

void PressQtKey(int qtKey, int mods, const std::string& text) {
  sendQtKey(QEvent::KeyPress, qtKey, mods, text);
  PumpMessages();
}

void ReleaseQtKey(int qtKey, int mods, const std::string& text) {
  sendQtKey(QEvent::KeyRelease, qtKey, mods, text);
  PumpMessages();
}

void TypeQtKey(int qtKey, int mods, const std::string& text) {
  PressQtKey(qtKey, mods, text);
  ReleaseQtKey(qtKey, mods, text);
}

void CommitText(const std::string& text) {
  QWidget* target = keyboardWidget();
  if (target == nullptr) return;
  QInputMethodEvent e;
  e.setCommitString(fromUtf8(text));
  QCoreApplication::sendEvent(target, &e);
  PumpMessages();
}

bool MenuBarHasTheKeys(HWND hWnd) {
  QMenuBar* bar = menuBarOf(hWnd);
  return bar != nullptr && bar->hasFocus();
}

int MenuBarTitleLitPixels(HWND hWnd, int index) {
  QMenuBar* bar = menuBarOf(hWnd);
  if (bar == nullptr || index < 0 || index >= bar->actions().size()) return 0;
  const QImage shown = bar->grab().toImage();
  const QRgb lit = bar->palette().highlight().color().rgb();
  const QRect title = bar->actionGeometry(bar->actions().at(index));
  const qreal dpr = shown.devicePixelRatio();
  int count = 0;
  for (int y = static_cast<int>(title.top() * dpr);
       y < static_cast<int>((title.bottom() + 1) * dpr); ++y)
    for (int x = static_cast<int>(title.left() * dpr);
         x < static_cast<int>((title.right() + 1) * dpr); ++x)
      if (shown.valid(x, y) && shown.pixel(x, y) == lit) ++count;
  return count;
}

}   // namespace tlrx_test
