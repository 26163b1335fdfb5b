// The picture menu: "Copy picture" and "Save picture..." for a right click
// inside the area handed over (see picture.h), or at its middle for the
// Menu key. A QMenu and a QFileDialog,
// each shown without its own exec() while our modal loop runs, so the
// window goes on receiving, painting and flashing meanwhile.
#include <QFileDialog>
#include <QMenu>
#include <QPointer>

#include <string>

#include "platform/base/diagnostics.h"
#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/picture.h"
#include "platform/window/modal_observer.h"
#include "platform/window/shell_hooks.h"
#include "platform/window/window_shared.h"
#include "platform/windows.h"

namespace {

constexpr char kCopyText[] = "Copy picture";
constexpr char kSaveText[] = "Save picture...";
constexpr char kSaveCaption[] = "Save picture";
constexpr char kSaveFilter[] = "PNG images (*.png)";
constexpr char kDefaultFile[] = "picture.png";

std::string g_className;             // "" : no menu
const RECT* g_area = nullptr;        // the pictured area, read at each click
const RECT* g_clickArea = nullptr;   // where a right click opens the menu, likewise
bool g_resetHookAdded = false;

enum class PictureMenuChoice { Dismiss, Copy, Save };

void forget() {
  g_className.clear();
  g_area = nullptr;
  g_clickArea = nullptr;
}

bool inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool ofTheClass(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  return w != nullptr && w->cls != nullptr && w->parent == 0 && w->cls->name == g_className;
}

PictureMenuChoice runMenu(HWND hWnd, int x, int y) {
  PlatformWindow* w = platform_window(hWnd);
  const qreal dpr = platform_dpr(w);
  const QPoint global = w->client->mapToGlobal(
      QPoint(static_cast<int>(x / dpr), static_cast<int>(y / dpr)));
  QPointer<QMenu> menu = new QMenu();
  QAction* copy = menu->addAction(QString::fromLatin1(kCopyText));
  QAction* save = menu->addAction(QString::fromLatin1(kSaveText));
  PictureMenuChoice choice = PictureMenuChoice::Dismiss;
  bool done = false;
  QObject::connect(menu.data(), &QMenu::triggered, menu.data(), [&](QAction* a) {
    if (a == copy) choice = PictureMenuChoice::Copy;
    if (a == save) choice = PictureMenuChoice::Save;
  });
  QObject::connect(menu.data(), &QMenu::aboutToHide, menu.data(), [&] {
    done = true;
    PostMessage(0, WM_NULL, 0, 0);   // wakes the loop's GetMessage
  });
  menu->popup(global);
  {
    const ModalShowing showing({ModalKind::PictureMenu, menu.data(), 0});
    platform_run_modal(hWnd, &done);
  }
  // A click on an item hides the menu, then triggers the item, in one Qt
  // event; the loop has returned after both.
  if (!menu.isNull()) menu->deleteLater();
  return choice;
}

// The file to save to, "" when the user cancelled.
std::string askFile(HWND hWnd) {
  QPointer<QFileDialog> dialog = new QFileDialog(nullptr, QString::fromLatin1(kSaveCaption),
                                                 QString::fromLatin1(kDefaultFile),
                                                 QString::fromLatin1(kSaveFilter));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(QStringLiteral("png"));
  // Qt's own dialog on every desktop: the same one wherever the program
  // runs, and one whose widgets the tests reach.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  bool done = false;
  QObject::connect(dialog.data(), &QFileDialog::finished, dialog.data(), [&] {
    done = true;
    PostMessage(0, WM_NULL, 0, 0);
  });
  dialog->show();
  {
    const ModalShowing showing({ModalKind::FileDialog, dialog.data(), 0});
    platform_run_modal(hWnd, &done);
  }
  std::string path;
  if (!dialog.isNull()) {
    if (dialog->result() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
      path = dialog->selectedFiles().front().toLocal8Bit().toStdString();
    }
    dialog->deleteLater();
  }
  return path;
}

// Opens the menu at a client point and carries out the choice on the area.
void openAt(HWND hWnd, const RECT& area, int x, int y) {
  switch (runMenu(hWnd, x, y)) {
    case PictureMenuChoice::Copy:
      if (IsWindow(hWnd)) CopyPicture(hWnd, area);
      break;
    case PictureMenuChoice::Save: {
      const std::string path = askFile(hWnd);
      std::string error;
      if (!path.empty() && IsWindow(hWnd) && !SavePicture(hWnd, area, path, &error)) {
        const std::string line = "The picture was not saved: " + error;
        platform_diagnose(line);   // the reason stays when the box is gone
        char title[128] = "";
        GetWindowText(hWnd, title, sizeof title);
        MessageBox(hWnd, line.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
      }
      break;
    }
    case PictureMenuChoice::Dismiss: break;
  }
}

// For WM_RBUTTONUP (lParam: the client point): opens the menu and carries
// out the choice when the point is inside the click area on a window of the
// class. True when the menu was opened.
bool pictureMenu(HWND hWnd, LPARAM lParam) {
  if (g_area == nullptr || g_clickArea == nullptr || !ofTheClass(hWnd)) return false;
  const int x = static_cast<std::int16_t>(LOWORD(lParam));
  const int y = static_cast<std::int16_t>(HIWORD(lParam));
  if (!inside(*g_clickArea, x, y)) return false;
  const RECT area = *g_area;   // as it is at the click, whatever happens while the menu is up
  openAt(hWnd, area, x, y);
  return true;
}

// The same for a context menu asked for from the keyboard: at the middle
// of the click area.
bool pictureMenuAtMiddle(HWND hWnd) {
  if (g_area == nullptr || g_clickArea == nullptr || !ofTheClass(hWnd)) return false;
  const RECT click = *g_clickArea;
  if (click.right <= click.left || click.bottom <= click.top) return false;
  const RECT area = *g_area;
  openAt(hWnd, area, (click.left + click.right) / 2, (click.top + click.bottom) / 2);
  return true;
}

}   // namespace

void SetPictureMenu(const char* className, const RECT* picture, const RECT* clickArea) {
  if (!g_resetHookAdded) {
    platform_add_reset_hook(forget);
    g_resetHookAdded = true;
  }
  const bool on = className != nullptr && picture != nullptr && clickArea != nullptr;
  g_className = on ? className : "";
  g_area = on ? picture : nullptr;
  g_clickArea = on ? clickArea : nullptr;
  ShellHooks& shell = platform_shell_hooks();
  shell.pictureMenu = pictureMenu;
  shell.pictureMenuAtMiddle = pictureMenuAtMiddle;
}
