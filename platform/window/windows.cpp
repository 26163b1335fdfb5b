// Window classes, the window table, window words and properties, focus,
// timers, and showing, moving and sizing windows.
//
// Handles are small numbers (1..65535) handed out in turn, so a handle of a
// destroyed window is not reused soon. Sections: classes / window table /
// creation and destruction / words and properties / focus / timers /
// showing, moving, sizing.
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/base/handle_table.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/window/dialog_impl.h"
#include "platform/window/shell_hooks.h"
#include "platform/window/window_impl.h"
#include "platform/windows.h"

namespace {

// ===========================================================================
// Classes
// ===========================================================================
constexpr ATOM kFirstClassAtom = 0xC000;   // class atoms, as on the old system
// Counts the predefined classes too, since addClass compares it with the size of the whole table.
constexpr int kMaxClasses = 256;
// Timers faster than this would keep the loop from ever waiting.
constexpr UINT kMinTimerMs = 10;

// Windows keep bare pointers into this (PlatformWindow::cls), and each entry's wc points into its
// own strings, so an entry must not move while it is in use.
std::deque<PlatformClass> g_classes;   // deque: pointers stay valid

// Compares lengths first, then lower-cased bytes, so "Button" equals "BUTTON". The casts to
// unsigned char are needed because tolower is undefined for negative char values.
bool sameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The name may be an atom packed into the pointer. Such a value must not be read as a string, so
// it is compared as a number instead.
const PlatformClass* findClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (const PlatformClass& c : g_classes) {
    if (IS_INTRESOURCE(name)) {
      if (c.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))) return &c;
    } else if (sameName(c.name, name)) {
      return &c;
    }
  }
  return nullptr;
}

ATOM addClass(const WNDCLASS& wc, bool predefined) {
  // A class needs a real string name and a procedure; an atom in place of the name is refused.
  // Each refusal answers 0, which is no valid atom.
  if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) || wc.lpfnWndProc == nullptr)
    return 0;
  if (findClass(wc.lpszClassName) != nullptr || g_classes.size() >= kMaxClasses) return 0;
  // One above the highest atom in use: the first class gets 0xC000, and with three classes at
  // 0xC000 to 0xC002 the next gets 0xC003.
  ATOM atom = kFirstClassAtom;
  for (const PlatformClass& c : g_classes)
    atom = std::max<ATOM>(atom, static_cast<ATOM>(c.atom + 1));
  PlatformClass& c = g_classes.emplace_back();
  c.atom = atom;
  c.name = wc.lpszClassName;
  // This copies the caller's pointers as well. The name and a named menu are pointed at our own
  // strings below, so the caller may free its strings after registering.
  c.wc = wc;
  // Bounds the word slots each window of the class allocates: at most 1024 bytes, which makes 512
  // slots.
  c.wc.cbWndExtra = std::clamp(wc.cbWndExtra, 0, 1024);
  c.predefined = predefined;
  c.wc.lpszClassName = c.name.c_str();
  if (wc.lpszMenuName != nullptr && IS_INTRESOURCE(wc.lpszMenuName)) {
    c.menuId = reinterpret_cast<std::uintptr_t>(wc.lpszMenuName);
  } else if (wc.lpszMenuName != nullptr) {
    c.menuName = wc.lpszMenuName;
    c.wc.lpszMenuName = c.menuName.c_str();
  }
  return atom;
}

// Called before classes are looked up or added, so the three classes here stand at the front of
// g_classes. Finding "BUTTON" is enough to know that all three are there, because they are added
// together.
void ensurePredefinedClasses() {
  if (findClass("BUTTON") != nullptr) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = platform_button_proc;
  // Corners the owner leaves undrawn blend with a window-coloured parent.
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "BUTTON";
  addClass(wc, true);
  // Dialogs erase with the desktop's dialog colour themselves.
  WNDCLASS dialog{};
  dialog.lpfnWndProc = platform_dialog_proc;
  dialog.lpszClassName = kDialogClass;
  addClass(dialog, true);
  WNDCLASS item{};
  item.lpfnWndProc = platform_control_proc;
  item.lpszClassName = kDialogItemClass;
  addClass(item, true);
}

bool isButtonClass(const PlatformClass* cls) {
  return cls != nullptr && sameName(cls->name, "BUTTON");
}

// ===========================================================================
// Window table
// ===========================================================================
HandleTable<PlatformWindow, 1> g_windows;
// A child needs a live parent to be made, so parents come before their children. Creation appends
// here and destroyTree erases, in step with g_windows.
std::vector<HWND> g_order;   // creation order
// False only while no window's update region holds anything: the receive
// loop asks for a window to paint a few times a frame, and looking into
// every window's record (the panel's buttons among them) each time showed
// at the line rate. Only an invalidation adds to a region.
bool g_somePaintWaits = false;
// The same for the windows' timers: false only while none is due.
bool g_someTimerDue = false;
// Our own record of the focus, kept apart from Qt's: SetFocus writes it before it moves the Qt
// focus, and the platform_qt_focus functions follow what Qt reports.
HWND g_focus = 0;
HWND g_focusLost = 0;   // the last window Qt took the focus from
// Stamped on a timer when it comes due, so that platform_due_timer can serve the one that has
// waited longest.
std::uint64_t g_dueCounter = 0;
PlatformMenuHook g_menuHook = nullptr;

// Walks up through the parents, starting at the window itself, so a window counts as its own
// descendant. A dead child handle gives false.
bool isDescendant(HWND child, HWND ancestor) {
  for (PlatformWindow* w = platform_window(child); w != nullptr; w = platform_window(w->parent))
    if (w->hwnd == ancestor) return true;
  return false;
}

// A window shows only when its own flag and those of all its ancestors are set. Hiding a parent
// therefore leaves the children's flags alone, and they show again with it.
bool visibleChain(const PlatformWindow* w) {
  for (; w != nullptr; w = platform_window(w->parent))
    if (!w->visible) return false;
  return true;
}

// At a ratio of 1.5, x = 15 and width = 300 become 10 and 200. Position and size are rounded
// separately, and a negative size becomes 0.
QRect deviceToLogical(const PlatformWindow* w, int x, int y, int width, int height) {
  const qreal dpr = platform_dpr(w);
  return QRect(qRound(x / dpr), qRound(y / dpr), qRound(std::max(width, 0) / dpr),
               qRound(std::max(height, 0) / dpr));
}

}   // namespace

// The pointer is good only while the window lives. A message handler may destroy its window, so
// code that goes on after SendMessage looks the handle up again or asks IsWindow first.
PlatformWindow* platform_window(HWND hWnd) { return g_windows.Find(hWnd); }

std::vector<HWND> platform_windows() { return g_order; }

const std::vector<HWND>& platform_window_order() { return g_order; }

ShellHooks& platform_shell_hooks() {
  // Made at the first call, so the slots exist whoever asks first, even during static
  // initialisation.
  static ShellHooks hooks;
  return hooks;
}

QWidget* platform_widget(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  return w ? w->client : nullptr;
}

QWidget* platform_frame_widget(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  return w ? w->frame : nullptr;
}

// Matches the client or the frame exactly; a widget nested deeper inside them gives 0.
HWND platform_hwnd_of(const QWidget* widget) {
  if (widget == nullptr) return 0;
  for (HWND h : g_order) {
    PlatformWindow* w = g_windows[h].get();
    if (w->client == widget || w->frame == widget) return h;
  }
  return 0;
}

namespace {

// Every window forgets its kept ratio: a screen's dots per inch, and with
// them the ratio Qt works out for the windows on it, changed.
void forgetKeptRatios() {
  for (HWND h : g_order) g_windows[h]->dprKept = 0;
}

void watchScreen(QScreen* screen) {
  QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, forgetKeptRatios);
  QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, forgetKeptRatios);
}

// Hooks every screen, now and to come, once for each application object.
void watchScreens() {
  static QPointer<QGuiApplication> hooked;   // null again once that application is gone
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || hooked == app) return;
  hooked = app;
  // Screens that are already there do not raise screenAdded, so they are hooked here by hand.
  for (QScreen* s : QGuiApplication::screens()) watchScreen(s);
  QObject::connect(app, &QGuiApplication::screenAdded, watchScreen);
  QObject::connect(app, &QGuiApplication::screenRemoved, forgetKeptRatios);
}

}   // namespace

// Asked at every paint and every invalidation, and Qt walks from the widget
// to its screen for it. A window's ratio changes only when it goes to
// another screen or a screen's dots per inch change: Qt tells the widget of
// the first (windows_widgets.cpp) and the screens' signals tell of the
// second, and either drops what was kept. Until the window exists on a
// screen the answer is only Qt's guess, so it is not kept.
qreal platform_dpr(const PlatformWindow* w) {
  if (w == nullptr || w->client == nullptr) return 1.0;
  if (w->dprKept > 0) return w->dprKept;
  qreal dpr = w->client->devicePixelRatioF();
  // Callers divide by the ratio, so it must stay above 0.
  if (dpr <= 0) dpr = 1.0;
  if (w->client->window()->windowHandle() != nullptr) {
    // The screens are hooked before the ratio is kept, so that a later change of theirs can drop
    // it again.
    watchScreens();
    w->dprKept = dpr;
  }
  return dpr;
}

void platform_set_menu_hook(PlatformMenuHook hook) { g_menuHook = hook; }

HMENU platform_window_menu(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  return w ? w->menu : 0;
}

void platform_set_menu_bar(HWND hWnd, QWidget* menuBar) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || w->parent != 0) return;
  // Passing the bar that is already in place must not delete it, hence the second test.
  if (w->menuBar != nullptr && w->menuBar != menuBar) delete w->menuBar;
  w->menuBar = menuBar;
  if (menuBar != nullptr) {
    menuBar->setParent(w->frame);
    // Qt leaves a child added to a visible parent hidden until it is shown.
    menuBar->show();
  }
  // The bar takes height from the client, so the layout comes first and the sync then reads the
  // new client size: it fits the surface and sends WM_SIZE.
  platform_layout_frame(w);
  platform_sync_client_size(w);
}

namespace {
PlatformDeliveryObserver g_deliveryObserver = nullptr;
}   // namespace

void platform_observe_deliveries(PlatformDeliveryObserver observer) {
  g_deliveryObserver = observer;
}

LRESULT platform_call_proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  if (g_deliveryObserver != nullptr) g_deliveryObserver(hWnd, msg, wParam, lParam);
  // Only WM_PAINT holds showings back. The hold below lasts until the procedure has returned,
  // however it leaves.
  if (msg != WM_PAINT) return w->proc(hWnd, msg, wParam, lParam);
  const PaintShowingHeld held;
  return w->proc(hWnd, msg, wParam, lParam);
}

// ===========================================================================
// Classes: the interface
// ===========================================================================
ATOM RegisterClass(const WNDCLASS* wc) {
  // With the predefined classes in first, a program that registers "button" in any case is refused
  // as a duplicate.
  ensurePredefinedClasses();
  return wc ? addClass(*wc, false) : 0;
}

// ===========================================================================
// Creation and destruction
// ===========================================================================
HWND CreateWindow(const char* className, const char* title, LONG style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  ensurePredefinedClasses();
  const PlatformClass* cls = findClass(className);
  if (cls == nullptr) return 0;
  // WS_CHILD alone decides the kind. Without it the parent argument is not recorded as the parent;
  // it is only passed on in CREATESTRUCT.
  const bool child = (style & WS_CHILD) != 0;
  PlatformWindow* parentWindow = platform_window(parent);
  if (child && parentWindow == nullptr) return 0;
  HWND h = g_windows.NextFree();
  if (h == 0) return 0;

  auto record = std::make_unique<PlatformWindow>();
  PlatformWindow* w = record.get();
  w->hwnd = h;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // Visibility lives in w->visible, not in the style. The caller's WS_VISIBLE is acted on at the
  // very end, through ShowWindow.
  w->style = style & ~WS_VISIBLE;
  w->parent = child ? parent : 0;
  // For a child the menu argument carries its identifier.
  w->id = child ? menu : 0;
  w->title = (title && !IS_INTRESOURCE(title)) ? title : "";
  // One slot for every two bytes, rounded up: 5 extra bytes give 3 slots, all starting at 0.
  w->words.assign(static_cast<size_t>((cls->wc.cbWndExtra + 1) / 2), 0);
  w->enabled = (style & WS_DISABLED) == 0;
  // The record goes into the table before any widget is made or message sent, since both find the
  // window by its handle. The pointer w stays good: only the ownership moves.
  g_windows[h] = std::move(record);
  g_order.push_back(h);
  if (PlatformWindow* p = platform_window(w->parent)) ++p->children;

  const bool useDefaultPos = x == CW_USEDEFAULT;
  const bool useDefaultSize = width == CW_USEDEFAULT;
  if (child) {
    w->client = platform_make_client(w, parentWindow->client);
    // With both names on one widget, code that enables, hides or deletes through frame works for
    // children and top-level windows alike.
    w->frame = w->client;
    // Hidden until ShowWindow: Qt would otherwise show a child made before
    // its parent is first shown together with the parent, covering it.
    w->client->hide();
    // A child has no default place or size: both become 0, and y or height is ignored along with
    // its partner.
    if (useDefaultPos) x = y = 0;
    if (useDefaultSize) width = height = 0;
    w->client->setGeometry(deviceToLogical(w, x, y, width, height));
  } else {
    w->frame = platform_make_frame(w);
    w->client = platform_make_client(w, w->frame);
    w->frame->setWindowTitle(QString::fromLatin1(w->title.c_str()));
    QRect r = deviceToLogical(w, useDefaultPos ? 0 : x, useDefaultPos ? 0 : y, width, height);
    // The default size is logical: the same window at every scale.
    if (useDefaultSize) r.setSize(QSize(kDefaultFrameWidth, kDefaultFrameHeight));
    w->frame->resize(r.size());
    // Without a move the placing is left to Qt and the window system.
    if (!useDefaultPos) w->frame->move(r.topLeft());
    // The strip grows the frame; a saved place (a frame with its strip)
    // then sets the frame's size itself.
    const ShellHooks& shell = platform_shell_hooks();
    if (shell.attachStrip != nullptr) shell.attachStrip(w);
    if (shell.restorePlace != nullptr) shell.restorePlace(w, useDefaultPos, useDefaultSize);
    if (g_menuHook != nullptr) {
      // An integer menu id wins over a name; a class with neither passes null to the hook.
      const char* classMenu = cls->menuId
                                  ? MAKEINTRESOURCE(static_cast<unsigned>(cls->menuId))
                                  : (cls->menuName.empty() ? nullptr : cls->menuName.c_str());
      w->menu = g_menuHook(h, classMenu, menu);
    } else {
      w->menu = menu;
    }
    // Strip, saved place and menu bar may each have changed the room left for the client, so it is
    // laid out once they are all done.
    platform_layout_frame(w);
  }
  if (!w->enabled) w->frame->setEnabled(false);
  // Sizes the surface in device pixels before WM_CREATE, so that the procedure can already draw
  // while handling it.
  const QSize size = w->client->size() * platform_dpr(w);
  platform_resize_surface(w, size.width(), size.height());
  platform_update_accessible_name(w);
  if (!child && cls->wc.hIcon != 0) {
    const QImage icon = platform_icon_image(cls->wc.hIcon);
    if (!icon.isNull()) w->frame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }

  CREATESTRUCT cs{};
  // The sizes told are the ones asked for, not the ones laid out: a top-level window made with
  // CW_USEDEFAULT sees that value here, a child sees 0.
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = style;
  cs.lpszName = title;
  cs.lpszClass = className;
  // An answer of -1 refuses the window. DestroyWindow does nothing if the procedure has already
  // destroyed it.
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return 0;
  }
  // The procedure may also have destroyed the window while answering something other than -1.
  if (!IsWindow(h)) return 0;
  // The reported size starts at -1, so the first WM_SIZE goes out here unless something during
  // creation has already told this size. Its handler may destroy the window too, hence the checks
  // after it.
  platform_sync_client_size(platform_window(h));
  if ((style & WS_VISIBLE) != 0 && IsWindow(h)) ShowWindow(h, SW_SHOW);
  return IsWindow(h) ? h : 0;
}

namespace {

// Removes a window and its children: WM_DESTROY to the window first, then
// its children; the widgets go last, children before parents.
void destroyTree(HWND h, bool sendMessages) {
  PlatformWindow* w = platform_window(h);
  // The flag stops a second pass when a WM_DESTROY handler calls DestroyWindow on the same window.
  if (w == nullptr || w->destroying) return;
  w->destroying = true;
  // The focus is dropped without WM_KILLFOCUS, and before WM_DESTROY, so a handler asking GetFocus
  // no longer gets a window of this tree.
  if (g_focus != 0 && isDescendant(g_focus, h)) g_focus = 0;
  if (sendMessages) SendMessage(h, WM_DESTROY, 0, 0);
  if (sendMessages && w->parent == 0) platform_owner_destroyed(h);
  // Gathered first, because each recursive call erases from g_order.
  std::vector<HWND> children;
  for (HWND c : g_order)
    if (g_windows[c]->parent == h) children.push_back(c);
  for (HWND c : children) destroyTree(c, sendMessages);

  // Handlers have run since the first lookup. The record is still there, since the destroying flag
  // turns away any other attempt to remove it.
  w = platform_window(h);
  // A deleted timer takes its connection along, so nothing can mark it due for this handle
  // afterwards.
  for (PlatformTimer& t : w->timers) delete t.timer;
  w->timers.clear();
  platform_drop_messages(h);
  // Contexts hold the address of the record's surface, so drawing must end before the record goes.
  platform_release_surface(w);
  QWidget* widget = w->frame;
  if (PlatformWindow* p = platform_window(w->parent)) --p->children;
  std::erase(g_order, h);
  // Taken out of the table before the widget is hidden and deleted, so a lookup during those steps
  // finds no window, while the record itself lives until this function returns.
  std::unique_ptr<PlatformWindow> record = std::move(g_windows[h]);
  if (widget != nullptr) {
    widget->hide();
    if (platform_widget_in_event(widget)) {
      // Detached first, or deleting the parent widget soon afterwards would delete this one while
      // its event is still running.
      widget->setParent(nullptr);
      widget->deleteLater();
    } else {
      delete widget;
    }
  }
}

}   // namespace

BOOL DestroyWindow(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || w->destroying) return FALSE;
  // Asked before anything is taken down, while the frame still has its place and size.
  if (const ShellHooks& shell = platform_shell_hooks(); shell.keepPlace != nullptr)
    shell.keepPlace(w);
  destroyTree(hWnd, true);
  return TRUE;
}

void platform_reset_windows() {
  // Only top-level windows are listed; destroyTree takes their children along.
  std::vector<HWND> tops;
  for (HWND h : g_order)
    if (g_windows[h]->parent == 0) tops.push_back(h);
  for (HWND h : tops) destroyTree(h, false);
  g_somePaintWaits = false;
  g_someTimerDue = false;
  g_focus = 0;
  g_focusLost = 0;
  // Runs after the windows are gone, because they point at their classes. The predefined entries
  // stand in front, so erasing the others does not move them.
  std::erase_if(g_classes, [](const PlatformClass& c) { return !c.predefined; });
  g_windows.Rewind();
}

BOOL IsWindow(HWND hWnd) { return platform_window(hWnd) != nullptr ? TRUE : FALSE; }

HWND GetParent(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  return w ? w->parent : 0;
}

// ===========================================================================
// Words and properties
// ===========================================================================
namespace {

// The index counts bytes, the slots count pairs of bytes: index 4 is slot 2. With 6 extra bytes
// there are 3 slots, so index 6 finds none. Odd and negative indexes give null.
std::uintptr_t* wordSlot(HWND hWnd, int index) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || index < 0 || index % 2 != 0) return nullptr;
  size_t slot = static_cast<size_t>(index / 2);
  return slot < w->words.size() ? &w->words[slot] : nullptr;
}

// An atom such as 5 becomes the key "#5"; a string is lower-cased, so "Foo" and "foo" name the
// same property.
std::string propKey(const char* name) {
  if (IS_INTRESOURCE(name)) {
    // Appended, not "#" + to_string(): GCC 12 at -O3 misreads that as an overlapping copy.
    std::string key = "#";
    key += std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return key;
  }
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}   // namespace

std::uintptr_t GetWindowWord(HWND hWnd, int index) {
  std::uintptr_t* slot = wordSlot(hWnd, index);
  // 0 may be a stored zero as well as a bad index or a dead window.
  return slot ? *slot : 0;
}

std::uintptr_t SetWindowWord(HWND hWnd, int index, std::uintptr_t value) {
  std::uintptr_t* slot = wordSlot(hWnd, index);
  if (slot == nullptr) return 0;
  std::uintptr_t old = *slot;
  *slot = value;
  return old;
}

BOOL SetProp(HWND hWnd, const char* name, std::uintptr_t value) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || name == nullptr) return FALSE;
  // Replaces the value already stored under that name, if there is one.
  w->props[propKey(name)] = value;
  return TRUE;
}

std::uintptr_t GetProp(HWND hWnd, const char* name) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || name == nullptr) return 0;
  auto it = w->props.find(propKey(name));
  return it == w->props.end() ? 0 : it->second;
}

std::uintptr_t RemoveProp(HWND hWnd, const char* name) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || name == nullptr) return 0;
  auto it = w->props.find(propKey(name));
  if (it == w->props.end()) return 0;
  std::uintptr_t value = it->second;
  w->props.erase(it);
  return value;
}

// ===========================================================================
// Focus
// ===========================================================================
HWND SetFocus(HWND hWnd) {
  HWND old = g_focus;
  // A dead handle leaves the focus where it was.
  if (hWnd != 0 && platform_window(hWnd) == nullptr) return 0;
  if (hWnd == old) return old;
  // Set before the messages and the Qt calls: handlers asking GetFocus get the new window, and
  // Qt's own focus reports find nothing left to change, so no message goes out twice.
  g_focus = hWnd;
  if (old != 0 && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, hWnd, 0);
  // The WM_KILLFOCUS handler may have destroyed this window or moved the focus on. The same is
  // tested again after WM_SETFOCUS.
  if (hWnd != 0 && IsWindow(hWnd) && g_focus == hWnd) {
    SendMessage(hWnd, WM_SETFOCUS, old, 0);
    if (PlatformWindow* w = platform_window(hWnd); w != nullptr && g_focus == hWnd)
      w->client->setFocus(Qt::OtherFocusReason);
  } else if (hWnd == 0 && old != 0) {
    if (PlatformWindow* w = platform_window(old)) w->client->clearFocus();
  }
  return old;
}

HWND GetFocus() { return IsWindow(g_focus) ? g_focus : 0; }

void platform_keys_back_from_menu_bar(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || w->parent != 0 || w->menuBar == nullptr || !w->menuBar->hasFocus()) return;
  // The window that lost the focus last gets it back only if it still lives, belongs to this
  // top-level window and is visible.
  const HWND back = (g_focusLost != 0 && isDescendant(g_focusLost, hWnd) &&
                     IsWindowVisible(g_focusLost))
                        ? g_focusLost
                        : hWnd;
  platform_window(back)->client->setFocus(Qt::OtherFocusReason);
}

void platform_qt_focus_in(HWND hWnd) {
  // A focus that SetFocus has already recorded ends here.
  if (hWnd == 0 || g_focus == hWnd || !IsWindow(hWnd)) return;
  HWND old = g_focus;
  g_focus = hWnd;
  // Posted, not sent: Qt is in the middle of its own focus change, and the procedures run later,
  // when the program takes the messages from its queue.
  if (old != 0 && IsWindow(old)) PostMessage(old, WM_KILLFOCUS, hWnd, 0);
  PostMessage(hWnd, WM_SETFOCUS, old, 0);
}

void platform_qt_focus_out(HWND hWnd) {
  // When SetFocus moves the focus, g_focus no longer names the old window by the time Qt reports
  // its loss, so that report is dropped.
  if (hWnd == 0 || g_focus != hWnd) return;
  g_focus = 0;
  g_focusLost = hWnd;
  PostMessage(hWnd, WM_KILLFOCUS, 0, 0);
}

// ===========================================================================
// Timers
// ===========================================================================
UINT SetTimer(HWND hWnd, UINT id, UINT ms, TIMERPROC proc) {
  PlatformWindow* w = platform_window(hWnd);
  // Timers with a callback are not offered: a given proc makes the call fail.
  if (w == nullptr || proc != nullptr) return 0;
  // The upper bound is the largest int, which is what QTimer takes; a period of 0 becomes 10 ms.
  const int period = static_cast<int>(std::clamp<UINT>(ms, kMinTimerMs, 0x7FFFFFFF));
  for (PlatformTimer& t : w->timers) {
    if (t.id == id) {
      // Setting an existing id again restarts its period and drops a firing that was still
      // waiting.
      t.due = false;
      t.timer->start(period);
      // 0 means failure, so success with id 0 is answered with 1.
      return id == 0 ? 1 : id;
    }
  }
  PlatformTimer t;
  t.id = id;
  t.timer = new QTimer();
  // Captures the handle and id, not the record's address, since the vector moves its entries as it
  // grows. With the timer as context, the connection ends when the timer is deleted.
  QObject::connect(t.timer, &QTimer::timeout, t.timer,
                   [hWnd, id]() { platform_mark_timer_due(hWnd, id); });
  t.timer->start(period);
  w->timers.push_back(t);
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT id) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return FALSE;
  for (auto it = w->timers.begin(); it != w->timers.end(); ++it) {
    if (it->id == id) {
      delete it->timer;
      // A firing still marked as due disappears with the entry.
      w->timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

bool platform_mark_timer_due(HWND hWnd, UINT id) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return false;
  for (PlatformTimer& t : w->timers) {
    if (t.id == id) {
      // A timer that is already due keeps its earlier number, so several elapsed periods merge
      // into one firing that holds its place in line.
      if (!t.due) {
        t.due = true;
        t.dueSeq = ++g_dueCounter;
        g_someTimerDue = true;
      }
      return true;
    }
  }
  return false;
}

HWND platform_due_timer(HWND hWnd, PlatformTimer** timer) {
  *timer = nullptr;
  // The shortcut serves only the search over all windows; a search for one window looks at that
  // window's timers directly.
  if (hWnd == 0 && !g_someTimerDue) return 0;
  HWND owner = 0;
  for (HWND h : g_order) {
    if (hWnd != 0 && h != hWnd) continue;
    for (PlatformTimer& t : g_windows[h]->timers) {
      // The lowest number wins, whatever the window order: 7 goes before 9. The timer stays marked
      // as due, and the pointer is good only until that window's timer list changes.
      if (t.due && (*timer == nullptr || t.dueSeq < (*timer)->dueSeq)) {
        *timer = &t;
        owner = h;
      }
    }
  }
  // Only a search through every window can show that none is due, so one limited to hWnd leaves
  // the flag alone.
  if (hWnd == 0 && owner == 0) g_someTimerDue = false;
  return owner;
}

void platform_note_paint_waits() { g_somePaintWaits = true; }

HWND platform_window_to_paint(HWND hWnd) {
  if (hWnd != 0) {
    const PlatformWindow* w = platform_window(hWnd);
    // Asks the record directly, so the answer does not depend on g_somePaintWaits.
    return w != nullptr && !w->update.isEmpty() && visibleChain(w) ? hWnd : 0;
  }
  if (!g_somePaintWaits) return 0;
  bool someWaits = false;   // hidden windows' too: showing one must find it
  for (HWND h : g_order) {
    PlatformWindow* w = g_windows[h].get();
    if (w->update.isEmpty()) continue;
    // Returns with the flag still set, as this window's region is not emptied here and others may
    // wait behind it.
    if (visibleChain(w)) return h;
    someWaits = true;
  }
  g_somePaintWaits = someWaits;
  return 0;
}

// ===========================================================================
// Showing, moving, sizing
// ===========================================================================
BOOL ShowWindow(HWND hWnd, int cmdShow) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return FALSE;
  // The answer tells whether the window was visible before the call, not whether the call worked.
  const bool wasVisible = w->visible;
  if (cmdShow == SW_HIDE) {
    if (!wasVisible) return FALSE;
    SendMessage(hWnd, WM_SHOWWINDOW, FALSE, 0);
    // The handler may have destroyed the window. It was visible until then, so the answer is still
    // TRUE.
    if (!IsWindow(hWnd)) return TRUE;
    w->visible = false;
    w->frame->hide();
    // Keys must not go on to a window nobody sees.
    if (g_focus != 0 && isDescendant(g_focus, hWnd)) SetFocus(w->parent);
    return TRUE;
  }
  if (!wasVisible) {
    // Sent before the flag is set, so the handler still sees the window as hidden.
    SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
    if (!IsWindow(hWnd)) return FALSE;
  }
  w->visible = true;
  // A child that was never shown or drawn on gets its pixels here, before Qt can ask for them.
  platform_make_surface(w);
  const bool top = w->parent == 0;
  if (top) {
    switch (cmdShow) {
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE: w->frame->showMinimized(); break;
      case SW_SHOWMAXIMIZED: w->frame->showMaximized(); break;
      case SW_SHOWNORMAL:
      case SW_RESTORE: w->frame->showNormal(); break;
      default: w->frame->show(); break;
    }
  } else {
    w->client->show();
  }
  platform_layout_frame(w);
  platform_sync_client_size(w);
  // The sync may have sent WM_SIZE, whose handler can destroy the window; w must not be used
  // before this check.
  if (!IsWindow(hWnd)) return wasVisible ? TRUE : FALSE;
  if (!wasVisible) {
    // Going from hidden to visible repaints the whole surface with its background; showing a
    // visible window again does not.
    platform_invalidate(w, QRegion(platform_surface_rect(w)), true);
    w->shownOnce = true;
  }
  const bool activates = top && cmdShow != SW_SHOWMINIMIZED && cmdShow != SW_MINIMIZE;
  if (activates && !w->active) {
    w->frame->activateWindow();
    // Recorded at once, so that Qt's later report of the activation finds no change and no second
    // WM_NCPAINT is posted.
    w->active = true;
    SendMessage(hWnd, WM_NCPAINT, 1, 0);   // the frame is drawn: first show or activation
    // A focus that a handler has already put on this window or one of its children is left there.
    if (IsWindow(hWnd) && !(g_focus != 0 && isDescendant(g_focus, hWnd))) SetFocus(hWnd);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) { return visibleChain(platform_window(hWnd)) ? TRUE : FALSE; }

BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return FALSE;
  QRect r = deviceToLogical(w, x, y, width, height);
  if (w->parent != 0) {
    w->client->setGeometry(r);
  } else {
    w->frame->move(r.topLeft());
    // The size given is that of the whole frame widget; the client gets what the layout leaves
    // beside the menu bar and the strip.
    w->frame->resize(r.size());
    platform_layout_frame(w);
  }
  platform_sync_client_size(w);
  // The sync can send WM_SIZE, so the window is checked again before it is used.
  if (repaint && IsWindow(hWnd)) InvalidateRect(hWnd, nullptr, TRUE);
  return TRUE;
}

BOOL EnableWindow(HWND hWnd, BOOL enable) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return FALSE;
  const bool wasDisabled = !w->enabled;
  // WM_ENABLE goes out only on a real change; the answer is the earlier disabled state either way.
  if (w->enabled != (enable != 0)) {
    w->enabled = enable != 0;
    w->frame->setEnabled(w->enabled);
    SendMessage(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

void GetClientRect(HWND hWnd, RECT* rect) {
  if (rect == nullptr) return;
  *rect = RECT{0, 0, 0, 0};
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  // Taken from the widget, not the surface, which may be capped or not yet made.
  const QSize size = w->client->size() * platform_dpr(w);
  // Limited before the cast to 16 bits, which would turn 40000 into a negative number; it is told
  // as 32767.
  rect->right = static_cast<std::int16_t>(std::min(size.width(), 0x7FFF));
  rect->bottom = static_cast<std::int16_t>(std::min(size.height(), 0x7FFF));
}

void GetWindowRect(HWND hWnd, RECT* rect) {
  if (rect == nullptr) return;
  *rect = RECT{0, 0, 0, 0};
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  QRect g;
  if (w->parent == 0) {
    // Includes the title bar and borders drawn by the window system.
    g = w->frame->frameGeometry();
  } else {
    g = QRect(w->client->mapToGlobal(QPoint(0, 0)), w->client->size());
  }
  const qreal dpr = platform_dpr(w);
  auto clamp16 = [](qreal v) {
    return static_cast<std::int16_t>(std::clamp<qreal>(v, -0x8000, 0x7FFF));
  };
  rect->left = clamp16(g.left() * dpr);
  rect->top = clamp16(g.top() * dpr);
  // Left plus width, because QRect::right() lies one less. With left 10, width 100 and a ratio of
  // 1.5, the edges are 15 and 165.
  rect->right = clamp16((g.left() + g.width()) * dpr);
  rect->bottom = clamp16((g.top() + g.height()) * dpr);
}

int GetWindowText(HWND hWnd, char* buf, int max) {
  PlatformWindow* w = platform_window(hWnd);
  if (buf == nullptr || max <= 0) return 0;
  // Ended before the window is looked up, so a dead handle still leaves an empty string in the
  // buffer.
  buf[0] = '\0';
  if (w == nullptr) return 0;
  // Leaves room for the closing zero: a title of 10 characters and max 5 copies 4.
  int n = std::min(static_cast<int>(w->title.size()), max - 1);
  std::memcpy(buf, w->title.data(), static_cast<size_t>(n));
  buf[n] = '\0';
  return n;
}

void SetWindowText(HWND hWnd, const char* text) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  w->title = (text && !IS_INTRESOURCE(text)) ? text : "";
  // A top-level title goes to the window system, a dialog control is told of its new text, and
  // another child is repainted so that its procedure can draw it.
  if (w->parent == 0) w->frame->setWindowTitle(QString::fromLatin1(w->title.c_str()));
  else if (w->controlKind >= 0) platform_control_text_changed(w);
  else InvalidateRect(hWnd, nullptr, TRUE);
  platform_update_accessible_name(w);
}

BOOL SetAccessibleName(HWND hWnd, const char* name) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return FALSE;
  // Null or empty clears the given name; controls and buttons then follow their text again.
  w->accessibleName = (name && !IS_INTRESOURCE(name)) ? name : "";
  platform_update_accessible_name(w);
  return TRUE;
}

void platform_update_accessible_name(PlatformWindow* w) {
  if (w == nullptr || w->frame == nullptr) return;
  QString name;
  // A name set by the program goes before the window's text.
  if (!w->accessibleName.empty()) {
    name = QString::fromLatin1(w->accessibleName.c_str());
  } else if (w->controlKind >= 0) {
    // A control's name is what it shows: the mnemonic mark is not read out.
    name = platform_without_mnemonic(QString::fromLatin1(w->title.c_str()));
  } else if (isButtonClass(w->cls)) {
    // Legends break their lines with CR; read out, they are one phrase.
    name = QString::fromLatin1(w->title.c_str());
    // The pair goes first, so that CR LF becomes one space and not two.
    name.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
  } else {
    return;   // top-level windows are named by their title
  }
  w->frame->setAccessibleName(name);
}

HWND platform_create_control_window(HWND parent, UINT id, LONG style, const char* text,
                                    QWidget* widget, int kind) {
  ensurePredefinedClasses();
  PlatformWindow* parentWindow = platform_window(parent);
  const PlatformClass* cls = findClass(kDialogItemClass);
  HWND h = parentWindow != nullptr ? g_windows.NextFree() : 0;
  if (h == 0 || cls == nullptr) {
    // The widget belongs to this function from the call on, so it is deleted when no window can be
    // made for it.
    delete widget;
    return 0;
  }
  auto record = std::make_unique<PlatformWindow>();
  PlatformWindow* w = record.get();
  w->hwnd = h;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  // A control is a child whatever the caller's style says.
  w->style = (style | WS_CHILD) & ~WS_VISIBLE;
  w->parent = parent;
  w->id = id;
  w->title = (text && !IS_INTRESOURCE(text)) ? text : "";
  w->enabled = (style & WS_DISABLED) == 0;
  w->controlKind = kind;
  w->client = widget;
  w->frame = widget;
  g_windows[h] = std::move(record);
  g_order.push_back(h);
  if (PlatformWindow* p = platform_window(w->parent)) ++p->children;
  // Qt hides a widget when its parent is set, so this is skipped when the parent is already right.
  if (widget->parentWidget() != parentWindow->client) widget->setParent(parentWindow->client);
  if (!w->enabled) widget->setEnabled(false);
  const QSize size = widget->size() * platform_dpr(w);
  platform_resize_surface(w, size.width(), size.height());
  // Recorded as told, so the control gets no WM_SIZE until its size really changes. It gets no
  // WM_CREATE from here either.
  w->reportedWidth = size.width();
  w->reportedHeight = size.height();
  platform_update_accessible_name(w);
  return h;
}

void platform_sync_client_size(PlatformWindow* w) {
  if (w == nullptr || w->destroying) return;
  const QSize size = w->client->size() * platform_dpr(w);
  // The surface follows before WM_SIZE is sent, so that a handler draws at the new size.
  if (size != w->surface.size()) platform_resize_surface(w, size.width(), size.height());
  if (size.width() == w->reportedWidth && size.height() == w->reportedHeight) return;
  // Leaves before the size is recorded, so a size that changed while minimized is still told after
  // the restore.
  if (w->parent == 0 && w->frame->isMinimized()) return;
  w->reportedWidth = size.width();
  w->reportedHeight = size.height();
  const WPARAM type = (w->parent == 0 && w->frame->isMaximized()) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  // The width goes in the low word and the height in the high one: 640 x 480 gives 0x01E00280.
  // This is the last step because the handler may destroy the window.
  SendMessage(w->hwnd, WM_SIZE, type,
              MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

void platform_window_minimized(PlatformWindow* w, bool minimized) {
  // Only a change counts; the same state reported again sends nothing.
  if (w == nullptr || w->wasMinimized == minimized) return;
  w->wasMinimized = minimized;
  HWND h = w->hwnd;
  if (minimized) {
    SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
    return;
  }
  // Restored from an icon: the frame is drawn again and the client repainted.
  w->reportedWidth = w->reportedHeight = -1;
  PostMessage(h, WM_NCPAINT, 1, 0);
  platform_sync_client_size(w);
  // Looked up again, since the WM_SIZE handler may have destroyed the window.
  if (PlatformWindow* again = platform_window(h))
    platform_invalidate(again, QRegion(again->surface.rect()), true);
}

void platform_window_activated(PlatformWindow* w, bool active) {
  if (w == nullptr || w->active == active) return;
  w->active = active;
  // Posted on gaining and on losing activation alike, as the frame looks different in both cases.
  PostMessage(w->hwnd, WM_NCPAINT, 1, 0);
}
