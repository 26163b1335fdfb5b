// Resources, menus and accelerators on Qt (pictures are in pictures.cpp).
//
// The program registers its resource tables once (RegisterResources); a
// top-level window whose class names an integer menu gets a real QMenuBar
// built from that menu's rows above its client area. Choosing an item posts
// WM_COMMAND with the item's id. Alt pressed and released alone puts the
// keyboard on the bar, its first title lit. Accelerators are matched by
// TranslateAccelerator in the program's own loop; no Qt shortcut is
// registered for them, so no key reaches Qt's shortcut map first.
//
// Sections:
//   1. The registered tables and LoadString
//   2. Menu records and the menu bar built for a window
//   3. GetMenu, EnableMenuItem, CheckMenuItem, GetMenuState
//   4. Accelerators
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QString>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <cstring>
#include <vector>

#include "platform/menus.h"
#include "platform/messages.h"
#include "platform/resource_types.h"
#include "platform/window/window_shared.h"
#include "platform/windows.h"

// ===========================================================================
// 1. The registered tables and LoadString
// ===========================================================================
namespace {

const RESOURCETABLES* g_tables = nullptr;

// Integer id of a resource name; false for a named (string) resource,
// which the program's tables do not hold.
bool resourceId(const char* name, UINT* id) {
  if (name == nullptr || !IS_INTRESOURCE(name)) return false;
  *id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  return true;
}

const MENURESOURCE* findMenu(UINT id) {
  if (g_tables == nullptr || g_tables->menus == nullptr) return nullptr;
  for (int i = 0; i < g_tables->menuCount; ++i)
    if (g_tables->menus[i].id == id) return &g_tables->menus[i];
  return nullptr;
}

HMENU menuHook(HWND hWnd, const char* classMenu, HMENU given);
void resetMenus();

}   // namespace

const RESOURCETABLES* platform_resources() { return g_tables; }

void RegisterResources(const RESOURCETABLES* tables) {
  g_tables = tables;
  platform_set_menu_hook(menuHook);
  platform_add_reset_hook(resetMenus);
}

int LoadString(HINSTANCE instance, UINT id, char* buf, int max) {
  (void)instance;   // one program, one table
  if (buf == nullptr || max <= 0) return 0;
  buf[0] = '\0';
  if (g_tables == nullptr || g_tables->strings == nullptr) return 0;
  for (int i = 0; i < g_tables->stringCount; ++i) {
    const STRINGROW& row = g_tables->strings[i];
    if (row.id != id || row.text == nullptr) continue;
    const std::size_t len = std::min(std::strlen(row.text), static_cast<std::size_t>(max - 1));
    std::memcpy(buf, row.text, len);
    buf[len] = '\0';
    return static_cast<int>(len);
  }
  return 0;
}

// ===========================================================================
// 2. Menu records and the menu bar built for a window
// ===========================================================================
namespace {

constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED;

struct MenuItem {
  UINT id = 0;
  UINT flags = 0;             // MF_GRAYED | MF_DISABLED | MF_CHECKED
  QPointer<QAction> action;   // owned by the bar's menus
};

struct MenuRecord {
  HMENU handle = 0;
  HWND owner = 0;
  std::vector<MenuItem> items;
};

std::vector<MenuRecord> g_menus;
HMENU g_nextMenu = 1;
constexpr int kMaxPopupDepth = 8;   // deeper nesting is cut at this level

MenuRecord* findRecord(HMENU menu) {
  if (menu == 0) return nullptr;
  for (MenuRecord& r : g_menus)
    if (r.handle == menu) return &r;
  return nullptr;
}

MenuItem* findItem(HMENU menu, UINT id) {
  MenuRecord* r = findRecord(menu);
  if (r == nullptr) return nullptr;
  for (MenuItem& item : r->items)
    if (item.id == id) return &item;
  return nullptr;
}

void showState(const MenuItem& item) {
  if (item.action.isNull()) return;
  item.action->setEnabled((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
  if (item.flags & MF_CHECKED) item.action->setCheckable(true);
  item.action->setChecked((item.flags & MF_CHECKED) != 0);
}

// Records of windows that are gone are dropped when the next menu is made.
void dropDeadMenus() {
  std::erase_if(g_menus, [](const MenuRecord& r) { return !IsWindow(r.owner); });
}

void resetMenus() {
  g_menus.clear();
  g_nextMenu = 1;
}

// The bar's own look, except that while the bar has the keyboard (Alt
// pressed and released alone enters it, as on the old desktop) the title
// the keys are on is drawn as an open menu's is: some styles draw nothing
// for it. Alt alone enters the bar whatever the style would say.
class KeyboardBarStyle final : public QProxyStyle {
 public:
  explicit KeyboardBarStyle(const QString& key) : QProxyStyle(key) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item != nullptr && widget != nullptr && widget->hasFocus() &&
        (item->state & State_Selected)) {
      QStyleOptionMenuItem lit = *item;
      lit.state |= State_Sunken;
      QProxyStyle::drawControl(element, &lit, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

QAction* addItem(QMenuBar* bar, QMenu* popup, const MENUROW& row, HWND owner, HMENU handle) {
  const QString text = QString::fromLatin1(row.text ? row.text : "");
  QAction* action = popup ? popup->addAction(text) : bar->addAction(text);
  const UINT id = row.id;
  QObject::connect(action, &QAction::triggered, action, [owner, handle, id]() {
    // Qt flips a checkable action itself; the program owns the check mark.
    if (MenuItem* item = findItem(handle, id)) showState(*item);
    PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(id), 0);
  });
  return action;
}

HMENU buildMenuBar(HWND hWnd, const MENURESOURCE& res) {
  auto* bar = new QMenuBar();
  auto* style = new KeyboardBarStyle(QApplication::style()->name());
  style->setParent(bar);   // a widget does not own its style
  bar->setStyle(style);
  MenuRecord record;
  record.handle = g_nextMenu++;
  record.owner = hWnd;
  if (g_nextMenu == 0) g_nextMenu = 1;

  QMenu* stack[kMaxPopupDepth] = {};
  int depth = 0;
  for (int i = 0; i < res.count; ++i) {
    const MENUROW& row = res.rows[i];
    QMenu* current = depth > 0 ? stack[depth - 1] : nullptr;
    switch (row.kind) {
      case MENU_POPUP: {
        const QString title = QString::fromLatin1(row.text ? row.text : "");
        QMenu* popup = current ? current->addMenu(title) : bar->addMenu(title);
        // Qt leaves the keyboard with the bar after Escape; the keys belong
        // to the window once no menu is open (checked after Qt is done).
        QObject::connect(popup, &QMenu::aboutToHide, bar, [bar, hWnd]() {
          QTimer::singleShot(0, bar, [hWnd]() {
            if (QApplication::activePopupWidget() == nullptr)
              platform_keys_back_from_menu_bar(hWnd);
          });
        });
        if (depth < kMaxPopupDepth) stack[depth++] = popup;
        break;
      }
      case MENU_END:
        if (depth > 0) --depth;
        break;
      case MENU_SEPARATOR:
        if (current) current->addSeparator();
        else bar->addSeparator();
        break;
      case MENU_ITEM: {
        MenuItem item;
        item.id = row.id;
        item.flags = row.flags & kStateFlags;
        item.action = addItem(bar, current, row, hWnd, record.handle);
        showState(item);
        record.items.push_back(item);
        break;
      }
    }
  }
  g_menus.push_back(std::move(record));
  platform_set_menu_bar(hWnd, bar);
  return g_menus.back().handle;
}

HMENU menuHook(HWND hWnd, const char* classMenu, HMENU given) {
  if (given != 0) return given;
  UINT id = 0;
  if (!resourceId(classMenu, &id) || id == 0) return 0;
  const MENURESOURCE* res = findMenu(id);
  if (res == nullptr || res->rows == nullptr) return 0;
  dropDeadMenus();
  return buildMenuBar(hWnd, *res);
}

}   // namespace

// ===========================================================================
// 3. GetMenu, EnableMenuItem, CheckMenuItem, GetMenuState
// ===========================================================================
HMENU GetMenu(HWND hWnd) { return platform_window_menu(hWnd); }

int EnableMenuItem(HMENU menu, UINT id, UINT flags) {
  MenuItem* item = findItem(menu, id);
  if (item == nullptr) return -1;
  const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  showState(*item);
  return static_cast<int>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags) {
  MenuItem* item = findItem(menu, id);
  if (item == nullptr) return static_cast<DWORD>(-1);
  const UINT previous = item->flags & MF_CHECKED;
  item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  showState(*item);
  return previous;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  (void)flags;   // by command only
  const MenuItem* item = findItem(menu, id);
  return item ? item->flags : static_cast<UINT>(-1);
}

// ===========================================================================
// 4. Accelerators
// ===========================================================================
namespace {

const ACCELRESOURCE* accelTable(HACCEL accel) {
  if (g_tables == nullptr || g_tables->accelerators == nullptr || accel == 0) return nullptr;
  const int index = accel - 1;
  if (index >= g_tables->acceleratorCount) return nullptr;
  return &g_tables->accelerators[index];
}

bool keyDown(int vk) { return GetKeyState(vk) < 0; }

}   // namespace

HACCEL LoadAccelerators(HINSTANCE instance, const char* name) {
  (void)instance;
  UINT id = 0;
  if (g_tables == nullptr || g_tables->accelerators == nullptr || !resourceId(name, &id)) return 0;
  for (int i = 0; i < g_tables->acceleratorCount; ++i)
    if (g_tables->accelerators[i].id == id) return static_cast<HACCEL>(i + 1);
  return 0;
}

int TranslateAccelerator(HWND hWnd, HACCEL accel, MSG* msg) {
  if (msg == nullptr || !IsWindow(hWnd)) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  const ACCELRESOURCE* table = accelTable(accel);
  if (table == nullptr || table->rows == nullptr) return FALSE;
  const bool shift = keyDown(VK_SHIFT);
  const bool ctrl = keyDown(VK_CONTROL);
  const bool alt = keyDown(VK_MENU);
  for (int i = 0; i < table->count; ++i) {
    const ACCELROW& row = table->rows[i];
    if (!(row.fVirt & FVIRTKEY) || row.key != msg->wParam) continue;
    if (((row.fVirt & FSHIFT) != 0) != shift || ((row.fVirt & FCONTROL) != 0) != ctrl ||
        ((row.fVirt & FALT) != 0) != alt)
      continue;
    // As with a menu click, a grayed or disabled command is not sent; the
    // key is taken all the same.
    const MenuItem* item = findItem(GetMenu(hWnd), row.cmd);
    if (item == nullptr || (item->flags & (MF_GRAYED | MF_DISABLED)) == 0) {
      constexpr WORD kFromAccelerator = 1;
      SendMessage(hWnd, WM_COMMAND, row.cmd, MAKELPARAM(0, kFromAccelerator));
    }
    return TRUE;
  }
  return FALSE;
}
