// The test hooks that read a window's menu bar and choose its items, so
// that tests of the program see menus without seeing Qt.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/testing/testing.h"
#include "platform/window/window_shared.h"

namespace tlrx_test {

namespace {

QMenuBar* menuBarOf(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  return w == nullptr ? nullptr : qobject_cast<QMenuBar*>(w->menuBar);
}

// A separator is reported with the text "-", whatever text its action holds. Other texts keep
// their mnemonic ampersands.
MenuEntry entryOf(const QAction* a, int depth) {
  return MenuEntry{a->isSeparator() ? std::string("-") : a->text().toStdString(), depth,
                   a->isEnabled(), a->isChecked(), !a->shortcut().isEmpty()};
}

}   // namespace

// Titles get depth 0 and the items of their menus depth 1, in the order shown. Menus nested deeper
// are not entered.
std::vector<MenuEntry> MenuBarEntries(HWND hWnd) {
  std::vector<MenuEntry> entries;
  QMenuBar* bar = menuBarOf(hWnd);
  if (bar == nullptr) return entries;
  for (QAction* top : bar->actions()) {
    entries.push_back(entryOf(top, 0));
    if (QMenu* popup = top->menu())
      for (QAction* item : popup->actions()) entries.push_back(entryOf(item, 1));
  }
  return entries;
}

// The first item whose text starts with the prefix wins, going title by title, so an ampersand in
// the text must be in the prefix too. True means that an item matched: a disabled one ignores
// trigger().
bool ChooseMenuItem(HWND hWnd, const std::string& prefix) {
  QMenuBar* bar = menuBarOf(hWnd);
  if (bar == nullptr) return false;
  const QString wanted = QString::fromStdString(prefix);
  for (QAction* top : bar->actions()) {
    QMenu* popup = top->menu();
    if (popup == nullptr) continue;
    for (QAction* item : popup->actions()) {
      if (item->isSeparator() || !item->text().startsWith(wanted)) continue;
      item->trigger();
      return true;
    }
  }
  return false;
}

}   // namespace tlrx_test
