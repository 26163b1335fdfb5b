// The test hooks for dialogs, accessible names, icons, the menu bar and the
// keyboard: user input delivered through the real Qt widgets (the scripts
// that answer the next dialogs are in testing_modal.cpp). The program never calls these.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

#include "platform/dialogs.h"
#include "platform/testing/testing.h"
#include "platform/window/dialog_impl.h"
#include "platform/window/window_impl.h"
#include "platform/windows.h"

namespace {

// Gives null for an id with no platform window behind it. Callers need no extra test before
// qobject_cast, which turns null into null.
QWidget* controlWidget(HWND hDlg, int id) {
  PlatformWindow* w = platform_window(GetDlgItem(hDlg, id));
  return w ? w->client : nullptr;
}

// The hooks hand text to tests one byte per character, so "é" becomes the single byte 0xE9. A
// character outside Latin-1 does not survive the conversion.
std::string latin1(const QString& s) { return s.toLatin1().toStdString(); }

void sendKey(QWidget* target, WPARAM vk, const QString& text, Qt::KeyboardModifiers mods) {
  const int key = platform_qt_key_of(vk);
  // A virtual key without a Qt key maps to 0 and is dropped here, together with calls that found
  // nowhere to send the key.
  if (target == nullptr || key == 0) return;
  // As Qt delivers a typed key: the shortcut check first, then the press.
  QKeyEvent over(QEvent::ShortcutOverride, key, mods, text);
  QCoreApplication::sendEvent(target, &over);
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &press);
  // The press may have moved the keyboard (a menu closed, the focus moved).
  QWidget* now = QApplication::activePopupWidget();
  // An open popup comes first because it takes the keys while it is up. The original target is
  // only the last resort, when nothing holds the focus after the press.
  if (now == nullptr) now = QApplication::focusWidget();
  if (now == nullptr) now = target;
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(now, &release);
}

// Both events carry the same point, in widget and in screen coordinates. The screen point is
// worked out before the press, so the release repeats it even if the press moves the widget.
void clickAt(QWidget* widget, const QPoint& at) {
  const QPointF local(at);
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  // The button that changed is still the left one, but the set of held buttons is now empty, as Qt
  // reports a release.
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

QImage windowIcon(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || w->frame->windowIcon().isNull()) return QImage();
  const QIcon icon = w->frame->windowIcon();
  // A default QSize has width -1, so the first real size replaces it. With sizes 16, 32 and 24 the
  // loop ends at 32, and with no sizes it stays empty and gives a null image.
  QSize largest;
  for (const QSize& s : icon.availableSizes())
    if (s.width() > largest.width()) largest = s;
  return largest.isEmpty() ? QImage() : icon.pixmap(largest).toImage();
}

unsigned pixelOf(const QImage& image, int x, int y) {
  // The all-ones result cannot be mistaken for a colour, because real pixels lose their top byte
  // below: white comes back as 0x00FFFFFF.
  if (image.isNull() || !image.rect().contains(x, y)) return 0xFFFFFFFFu;
  return image.pixel(x, y) & 0x00FFFFFFu;
}

}   // namespace

namespace tlrx_test {

// Handle 0 asks about the topmost dialog instead of a given one. A dialog marked done counts as
// closed even while the platform still has a record of it.
bool IsDialogOpen(HWND hDlg) {
  if (hDlg == 0) {
    RunningDialog* d = platform_top_dialog();
    return d != nullptr && !d->done;
  }
  RunningDialog* d = platform_running_dialog(hDlg);
  return d != nullptr && !d->done;
}

// A combo box returns early, so an ampersand in its entry is kept, while the other kinds lose
// their mnemonic marks. A missing control or another kind of widget leaves the text empty.
std::string DialogItemText(HWND hDlg, int id) {
  QWidget* widget = controlWidget(hDlg, id);
  QString text;
  if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
  else if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
  else if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
  else if (auto* combo = qobject_cast<QComboBox*>(widget)) return latin1(combo->currentText());
  return latin1(platform_without_mnemonic(text));
}

std::vector<std::string> ComboStrings(HWND hDlg, int id) {
  std::vector<std::string> out;
  if (auto* combo = qobject_cast<QComboBox*>(controlWidget(hDlg, id)))
    for (int i = 0; i < combo->count(); ++i) out.push_back(latin1(combo->itemText(i)));
  return out;
}

int ComboSelection(HWND hDlg, int id) {
  auto* combo = qobject_cast<QComboBox*>(controlWidget(hDlg, id));
  return combo ? combo->currentIndex() : -1;
}

// Home goes to the first entry and each Down moves one further, so index 3 sends one Home and
// three Downs. An index of 0 or less sends Home alone.
void SelectComboEntry(HWND hDlg, int id, int index) {
  QWidget* combo = controlWidget(hDlg, id);
  if (combo == nullptr) return;
  sendKey(combo, VK_HOME, QString(), Qt::NoModifier);
  for (int i = 0; i < index; ++i) sendKey(combo, VK_DOWN, QString(), Qt::NoModifier);
  PumpMessages();
}

void PressDialogButton(HWND hDlg, int id) {
  if (QWidget* button = controlWidget(hDlg, id)) clickAt(button, button->rect().center());
  PumpMessages();
}

// The key goes to the widget the dialog's frame remembers as focused, or to the client when there
// is none. Only the four keys listed carry text, and Shift is the one modifier on offer.
void DialogKey(HWND hDlg, WPARAM vk, bool shift) {
  PlatformWindow* w = platform_window(hDlg);
  if (w == nullptr) return;
  QWidget* target = w->frame->focusWidget();
  if (target == nullptr) target = w->client;
  const QString text = vk == VK_RETURN   ? QStringLiteral("\r")
                       : vk == VK_ESCAPE ? QString(QChar(0x1B))
                       : vk == VK_TAB    ? QStringLiteral("\t")
                       : vk == VK_SPACE  ? QStringLiteral(" ")
                                         : QString();
  sendKey(target, vk, text, shift ? Qt::ShiftModifier : Qt::NoModifier);
  PumpMessages();
}

HWND DialogFocus(HWND hDlg) {
  PlatformWindow* w = platform_window(hDlg);
  if (w == nullptr) return 0;
  const HWND h = platform_hwnd_of(w->frame->focusWidget());
  // The focus counts only when it is on a direct child of the dialog, so a focused frame or a
  // deeper window gives 0.
  return (h != 0 && GetParent(h) == hDlg) ? h : 0;
}

bool ControlShown(HWND hCtl) {
  PlatformWindow* w = platform_window(hCtl);
  // Qt calls a widget visible only if its ancestors are shown too, so a control in a hidden dialog
  // gives false.
  return w != nullptr && w->client->isVisible();
}

bool ControlEnabled(HWND hCtl) {
  PlatformWindow* w = platform_window(hCtl);
  return w != nullptr && w->client->isEnabled();
}

std::string AccessibleName(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  return w ? latin1(w->frame->accessibleName()) : std::string();
}

int IconSize(HICON icon) { return platform_icon_image(icon).width(); }
unsigned IconPixel(HICON icon, int x, int y) { return pixelOf(platform_icon_image(icon), x, y); }
int WindowIconSize(HWND hWnd) { return windowIcon(hWnd).width(); }
unsigned WindowIconPixel(HWND hWnd, int x, int y) { return pixelOf(windowIcon(hWnd), x, y); }

void ClickMenuBar(HWND hWnd, int index) {
  PlatformWindow* w = platform_window(hWnd);
  auto* bar = w ? qobject_cast<QMenuBar*>(w->menuBar) : nullptr;
  // The bounds test also covers an empty bar, and without it at() would be asked for an action
  // that is not there.
  if (bar == nullptr || index < 0 || index >= bar->actions().size()) return;
  clickAt(bar, bar->actionGeometry(bar->actions().at(index)).center());
  PumpMessages();
}

bool IsMenuOpen() { return QApplication::activePopupWidget() != nullptr; }

// The target is looked for from the most to the least specific: open popup, focused widget, active
// window. With none of them sendKey drops the key, but the queue is still pumped.
void TypeKey(WPARAM vk, const std::string& text) {
  QWidget* target = QApplication::activePopupWidget();
  if (target == nullptr) target = QApplication::focusWidget();
  if (target == nullptr) target = QApplication::activeWindow();
  sendKey(target, vk, QString::fromLatin1(text.c_str()), Qt::NoModifier);
  PumpMessages();
}

}   // namespace tlrx_test
