// The Qt widgets behind each window, and how Qt's events become messages:
// mouse, key and focus events are posted; a client resize sends WM_SIZE;
// the close button posts WM_CLOSE (Qt's close itself is refused, so only
// DestroyWindow closes); activation changes and restoring from minimised
// post WM_NCPAINT. A paint event only copies the window's surface. Text
// that an input method commits is posted as characters.
//
// Sections: key table / event depth / client widget / frame widget.
#include <QCloseEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "platform/draw/gdi_bands.h"
#include "platform/messages.h"
#include "platform/window/cp1252.h"
#include "platform/window/dialog_impl.h"
#include "platform/window/window_impl.h"
#include "platform/windows.h"

namespace {

// ===========================================================================
// Key table: Qt keys that are not letters or digits, and their virtual keys
// ===========================================================================
struct KeyRow {
  int qtKey;
  WPARAM vk;
};
constexpr KeyRow kKeyTable[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Menu, VK_APPS},
};

// The virtual key of a Qt key, 0 for none.
WPARAM virtualKey(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
    return static_cast<WPARAM>('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return static_cast<WPARAM>('0' + (qtKey - Qt::Key_0));
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16)
    return static_cast<WPARAM>(VK_F1 + (qtKey - Qt::Key_F1));
  for (const KeyRow& row : kKeyTable)
    if (row.qtKey == qtKey) return row.vk;
  return 0;
}

// Ctrl with these symbols typed the control characters after Ctrl+Z on the
// old desktop. X gives them as text already; other window systems give the
// symbol or nothing.
struct CtrlSymbolRow {
  int qtKey;
  int ch;
};
constexpr CtrlSymbolRow kCtrlSymbols[] = {
    // Qt key               character
    {Qt::Key_At, 0x00},           {Qt::Key_BracketLeft, 0x1B}, {Qt::Key_Backslash, 0x1C},
    {Qt::Key_BracketRight, 0x1D}, {Qt::Key_AsciiCircum, 0x1E}, {Qt::Key_Underscore, 0x1F},
};

// Bits of a key message's lParam.
constexpr LPARAM kRepeatOne = 1;
constexpr int kScanShift = 16;
constexpr LPARAM kPreviousDown = LPARAM{1} << 30;
constexpr LPARAM kTransition = LPARAM{1} << 31;

// ===========================================================================
// Event depth: which widgets are in the middle of an event
// ===========================================================================
std::vector<const QWidget*> g_inEvent;

struct EventScope {
  explicit EventScope(const QWidget* w) { g_inEvent.push_back(w); }
  ~EventScope() { g_inEvent.pop_back(); }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
};

PlatformKeyState keyStateOf(Qt::KeyboardModifiers mods) {
  PlatformKeyState k;
  k.shift = (mods & Qt::ShiftModifier) != 0;
  k.ctrl = (mods & Qt::ControlModifier) != 0;
  k.alt = (mods & Qt::AltModifier) != 0;
  return k;
}

// The byte a key typed (Windows-1252), kNoCp1252Byte for none: a Ctrl
// symbol of the table above, else the one character of the key's text.
int typedByte(const QKeyEvent* e, const PlatformKeyState& keys) {
  if (keys.ctrl && !keys.alt)
    for (const CtrlSymbolRow& row : kCtrlSymbols)
      if (row.qtKey == e->key()) return row.ch;
  const QList<uint> chars = e->text().toUcs4();
  return chars.size() == 1 ? platform_cp1252_byte(chars.front()) : kNoCp1252Byte;
}

HWND keyTarget(HWND receiver) { return GetFocus() != 0 ? GetFocus() : receiver; }

// Key events go to the window with the focus, whichever widget Qt chose. A
// key with no virtual key of its own that typed a character comes as
// VK_PACKET, which no key table knows, so only its character reaches the
// window (TranslateMessage); one that typed nothing either is dropped.
void postKey(HWND receiver, QKeyEvent* e, bool down) {
  PlatformKeyState keys = keyStateOf(e->modifiers());
  keys.typed = typedByte(e, keys);
  WPARAM vk = virtualKey(e->key());
  if (vk == 0) {
    if (keys.typed == kNoCp1252Byte) return;
    vk = VK_PACKET;
  }
  LPARAM lParam = kRepeatOne | (static_cast<LPARAM>(e->nativeScanCode() & 0xFF) << kScanShift);
  if (down && e->isAutoRepeat()) lParam |= kPreviousDown;
  if (!down) lParam |= kPreviousDown | kTransition;
  // As on the old desktop: Alt without Ctrl makes a system key (Ctrl+Alt,
  // which some layouts use for a third level, types plainly).
  const bool sys = (keys.alt && !keys.ctrl) || vk == VK_MENU;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  platform_post_input(keyTarget(receiver), msg, vk, lParam, keys, POINT{0, 0});
}

// Text an input method committed (a dead key and its letter, a compose
// sequence): one WM_CHAR for each character the code page has, to the
// window with the focus. Nothing is shown while a sequence is typed.
void postCommit(HWND receiver, const QInputMethodEvent* e) {
  for (const uint c : e->commitString().toUcs4()) {
    PlatformKeyState keys;
    keys.typed = platform_cp1252_byte(c);
    if (keys.typed == kNoCp1252Byte) continue;
    platform_post_input(keyTarget(receiver), WM_CHAR, static_cast<WPARAM>(keys.typed), kRepeatOne,
                        keys, POINT{0, 0});
  }
}

// What an input method asks of a window that takes keys: there is no text
// to edit around the cursor and nothing to predict, so each character
// comes as typed.
QVariant keyInputQuery(Qt::InputMethodQuery query, const QVariant& widgetAnswer) {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                              Qt::ImhPreferLatin);
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection: return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: return 0;
    default: return widgetAnswer;
  }
}

bool handleKeyEvent(HWND hwnd, QEvent* e) {
  switch (e->type()) {
    case QEvent::ShortcutOverride: {
      // Keep every key but Alt combinations (menu mnemonics) from Qt's
      // shortcut map: accelerators are ours.
      auto* k = static_cast<QKeyEvent*>(e);
      if ((k->modifiers() & Qt::AltModifier) == 0) {
        e->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress: postKey(hwnd, static_cast<QKeyEvent*>(e), true); return true;
    case QEvent::KeyRelease: postKey(hwnd, static_cast<QKeyEvent*>(e), false); return true;
    case QEvent::InputMethod:
      postCommit(hwnd, static_cast<QInputMethodEvent*>(e));
      e->accept();
      return true;
    default: return false;
  }
}

// ===========================================================================
// Client widget: the window's client area
// ===========================================================================
class ClientWidget final : public QWidget {
 public:
  ClientWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);   // dead keys and compose sequences
    // Focus moves only by SetFocus and activation, as on the old system,
    // and Tab or the arrows never move it.
    setFocusPolicy(Qt::NoFocus);
  }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    return keyInputQuery(query, QWidget::inputMethodQuery(query));
  }

 protected:
  bool event(QEvent* e) override {
    EventScope scope(this);
    PlatformWindow* w = platform_window(hwnd_);
    if (w == nullptr || w->destroying) return QWidget::event(e);
    if (handleKeyEvent(hwnd_, e)) return true;
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: postMouse(static_cast<QMouseEvent*>(e)); return true;
      case QEvent::FocusIn: platform_qt_focus_in(hwnd_); return true;
      case QEvent::FocusOut: platform_qt_focus_out(hwnd_); return true;
      case QEvent::Resize:
        w->dprKept = 0;
        platform_sync_client_size(w);
        return true;
      case QEvent::ScreenChangeInternal:   // a new screen may have a new ratio
        w->dprKept = 0;
        return QWidget::event(e);
      case QEvent::Paint: paintSurface(w, static_cast<QPaintEvent*>(e)); return true;
      default: return QWidget::event(e);
    }
  }

 private:
  // Qt sends a press, the moves while it is held and the release to the
  // widget that got the press, so a drag off a window still reaches it.
  // Moves are posted only while a button is held (a pushed panel key
  // follows the pointer): a pointer merely passing over costs nothing.
  void postMouse(QMouseEvent* e) {
    const bool move = e->type() == QEvent::MouseMove;
    const bool down = !move && e->type() != QEvent::MouseButtonRelease;
    UINT msg = 0;
    if (move) msg = (e->buttons() & (Qt::LeftButton | Qt::RightButton)) != 0 ? WM_MOUSEMOVE : 0;
    else if (e->button() == Qt::LeftButton) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    else if (e->button() == Qt::RightButton) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (msg == 0) return;
    PlatformWindow* w = platform_window(hwnd_);
    if (down) {
      // A click on the window takes the keys back from its menu bar.
      PlatformWindow* top = w;
      while (top->parent != 0 && platform_window(top->parent) != nullptr)
        top = platform_window(top->parent);
      platform_keys_back_from_menu_bar(top->hwnd);
    }
    const qreal dpr = platform_dpr(w);
    const QPointF p = e->position() * dpr;
    const auto x = static_cast<std::int16_t>(std::clamp<qreal>(p.x(), -0x8000, 0x7FFF));
    const auto y = static_cast<std::int16_t>(std::clamp<qreal>(p.y(), -0x8000, 0x7FFF));
    WPARAM keys = 0;
    const Qt::MouseButtons buttons = e->buttons();
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    const QPointF g = e->globalPosition() * dpr;
    platform_post_input(
        hwnd_, msg, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)),
        keyStateOf(e->modifiers()),
        POINT{static_cast<std::int16_t>(std::clamp<qreal>(g.x(), -0x8000, 0x7FFF)),
              static_cast<std::int16_t>(std::clamp<qreal>(g.y(), -0x8000, 0x7FFF))});
  }

  // Copies only the parts the event asks for: a paint usually changes a few
  // pixels of a large surface.
  void paintSurface(PlatformWindow* w, QPaintEvent* e) {
    gdi_flush_bands_for(&w->surface);   // drawing held back reaches the surface first
    QPainter p(this);
    const QImage& s = w->surface;
    const qreal dpr = platform_dpr(w);
    for (const QRect& r : e->region()) {
      // One surface pixel per device pixel: sharp on dense screens.
      const QRectF source = QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr)
                                .intersected(QRectF(s.rect()));
      if (source.isEmpty()) continue;
      p.drawImage(QRectF(source.topLeft() / dpr, source.size() / dpr), s, source);
    }
  }

  HWND hwnd_;
};

// ===========================================================================
// Frame widget: a top-level window with an optional menu bar above the client
// ===========================================================================
class FrameWidget final : public QWidget {
 public:
  explicit FrameWidget(HWND hwnd) : QWidget(nullptr), hwnd_(hwnd) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
  }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    return keyInputQuery(query, QWidget::inputMethodQuery(query));
  }

 protected:
  bool event(QEvent* e) override {
    EventScope scope(this);
    PlatformWindow* w = platform_window(hwnd_);
    if (w == nullptr || w->destroying) return QWidget::event(e);
    if (handleKeyEvent(hwnd_, e)) return true;
    switch (e->type()) {
      case QEvent::Close:
        // Only DestroyWindow closes: the close button asks the window. A
        // disabled window (the owner of a dialog or box that is up) is not
        // asked, as its close button did nothing on the old desktop: the
        // dialog must not outlive the window it works on.
        e->ignore();
        if (w->enabled) PostMessage(hwnd_, WM_CLOSE, 0, 0);
        return true;
      case QEvent::Resize:
        w->dprKept = 0;
        platform_layout_frame(w);
        platform_sync_client_size(w);
        return true;
      case QEvent::ActivationChange:
        platform_window_activated(w, isActiveWindow());
        if (isActiveWindow()) {
          if (!platform_is_dialog(hwnd_)) {
            // As on the old desktop, an activated window takes the focus
            // itself, whichever of its children had it before.
            SetFocus(hwnd_);
          } else if (QApplication_focusWidgetIn() == nullptr) {
            w->client->setFocus(Qt::ActiveWindowFocusReason);
          }
        }
        return QWidget::event(e);
      case QEvent::WindowStateChange:
        platform_window_minimized(w, isMinimized());
        return QWidget::event(e);
      default: return QWidget::event(e);
    }
  }

 private:
  // The widget inside this frame that has or is about to get Qt's focus
  // (Qt hands it the focus just after the activation), if any.
  QWidget* QApplication_focusWidgetIn() const {
    QWidget* f = focusWidget();
    return (f != nullptr && f->isVisible()) ? f : nullptr;
  }

  HWND hwnd_;
};

}   // namespace

bool platform_widget_in_event(const QWidget* widget) {
  for (const QWidget* w : g_inEvent)
    if (w == widget || widget->isAncestorOf(w)) return true;
  return false;
}

QWidget* platform_make_frame(PlatformWindow* w) { return new FrameWidget(w->hwnd); }

QWidget* platform_make_client(PlatformWindow* w, QWidget* parent) {
  return new ClientWidget(w->hwnd, parent);
}

int platform_status_strip_height(const PlatformWindow* w) {
  return w != nullptr && w->statusStrip != nullptr ? w->statusStripHeight : 0;
}

void platform_layout_frame(PlatformWindow* w) {
  if (w == nullptr || w->parent != 0 || w->frame == nullptr) return;
  const QSize size = w->frame->size();
  int top = 0;
  if (w->menuBar != nullptr) {
    const int forWidth = w->menuBar->heightForWidth(size.width());
    const int h = forWidth > 0
                      ? forWidth
                      : std::max({0, w->menuBar->sizeHint().height(), w->menuBar->minimumHeight()});
    w->menuBar->setGeometry(0, 0, size.width(), h);
    top = h;
  }
  // The link-status strip lies below the client area, outside it.
  const int strip = platform_status_strip_height(w);
  if (w->statusStrip != nullptr) {
    w->statusStrip->setGeometry(0, std::max(top, size.height() - strip), size.width(), strip);
  }
  w->client->setGeometry(0, top, size.width(), std::max(0, size.height() - top - strip));
}

int platform_qt_key_of(WPARAM vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= VK_F1 && vk <= VK_F16) return Qt::Key_F1 + (vk - VK_F1);
  for (const KeyRow& row : kKeyTable)
    if (row.vk == vk) return row.qtKey;
  return 0;
}
