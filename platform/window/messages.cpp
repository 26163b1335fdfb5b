// The one message queue: posted messages first in first out (input among
// them), then paints, then due timers, and only then a wait inside Qt's
// event loop. Also SendMessage, DispatchMessage, TranslateMessage, the key
// state of the message being handled and DefWindowProc.
//
// Sections: queue state / picking the next message / GetMessage and
// PeekMessage / sending and dispatching / TranslateMessage / DefWindowProc /
// the modal loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <deque>

#include "platform/base/frame_clock.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/window/modal_observer.h"
#include "platform/window/shell_hooks.h"
#include "platform/window/window_impl.h"
#include "platform/window/window_shared.h"
#include "platform/windows.h"

// ===========================================================================
// Queue state
// ===========================================================================
namespace {

struct QueuedMessage {
  MSG msg;
  PlatformKeyState keys;
  bool input;   // made from Qt input: carries a key state
};

// Qt events are turned into messages at least this often while posted
// messages keep the queue busy, so input and screen updates are not starved.
constexpr qint64 kQtPollIntervalMs = 5;
// The longest PeekMessage waits for an event when nothing is there, so a
// poll loop yields the processor but never hangs.
constexpr int kPeekYieldMaxMs = 50;

std::deque<QueuedMessage> g_queue;
bool g_quitPosted = false;
int g_quitCode = 0;
PlatformKeyState g_keys;   // of the message being handled
MSG g_lastKeyDown{};       // the last WM_KEYDOWN taken from the queue
PlatformKeyState g_lastKeyDownKeys;
QElapsedTimer g_lastQtPoll;
QTimer* g_peekBound = nullptr;   // ends PeekMessage's wait at the latest

bool matches(const MSG& m, HWND hWnd, UINT first, UINT last) {
  if (hWnd != 0 && m.hwnd != hWnd) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

bool filterTakes(UINT msg, UINT first, UINT last) {
  return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

void pollQt(bool force) {
  if (!g_lastQtPoll.isValid()) g_lastQtPoll.start();
  if (force || g_lastQtPoll.elapsed() >= kQtPollIntervalMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Deletions after the pass: sent while other events still wait (a
    // paint's screen update, once a line), they would wake Qt's loop for
    // nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_lastQtPoll.restart();
  }
}

}   // namespace

void platform_post_input(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                         const PlatformKeyState& keys, POINT pt) {
  g_queue.push_back({MSG{hWnd, msg, wParam, lParam, platform_time(), pt}, keys, true});
}

void platform_wake() {
  // Any posted Qt event ends a WaitForMoreEvents.
  QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User));
}

void platform_drop_messages(HWND hWnd) {
  std::erase_if(g_queue, [hWnd](const QueuedMessage& q) { return q.msg.hwnd == hWnd; });
}

void platform_reset_queue() {
  g_queue.clear();
  g_quitPosted = false;
  g_quitCode = 0;
  g_keys = {};
  g_lastKeyDown = {};
  g_lastKeyDownKeys = {};
}

size_t platform_queue_length() { return g_queue.size(); }

// ===========================================================================
// Picking the next message
// ===========================================================================
namespace {

// What waits next, in the old order; false when nothing does. With remove,
// the message is taken (a paint stays until validated, a timer is reset).
bool nextMessage(MSG* out, HWND hWnd, UINT first, UINT last, bool remove) {
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (!matches(it->msg, hWnd, first, last)) continue;
    QueuedMessage q = *it;
    if (remove) {
      g_queue.erase(it);
      if (q.input) g_keys = q.keys;
      if (q.msg.message == WM_KEYDOWN || q.msg.message == WM_SYSKEYDOWN) {
        g_lastKeyDown = q.msg;
        g_lastKeyDownKeys = q.keys;
      }
    }
    if (out) *out = q.msg;
    return true;
  }
  if (g_quitPosted && filterTakes(WM_QUIT, first, last)) {
    if (out) *out = MSG{0, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, platform_time(), {}};
    if (remove) g_quitPosted = false;
    return true;
  }
  if (filterTakes(WM_PAINT, first, last)) {
    HWND paint = platform_window_to_paint(hWnd);
    if (paint != 0) {
      if (out) *out = MSG{paint, WM_PAINT, 0, 0, platform_time(), {}};
      return true;
    }
  }
  if (filterTakes(WM_TIMER, first, last)) {
    PlatformTimer* t = nullptr;
    HWND owner = platform_due_timer(hWnd, &t);
    if (t != nullptr) {
      if (out) *out = MSG{owner, WM_TIMER, static_cast<WPARAM>(t->id), 0, platform_time(), {}};
      if (remove) t->due = false;
      return true;
    }
  }
  return false;
}

}   // namespace

// ===========================================================================
// GetMessage and PeekMessage
// ===========================================================================
BOOL GetMessage(MSG* msg, HWND hWnd, UINT first, UINT last) {
  MSG local{};
  MSG* out = msg ? msg : &local;
  pollQt(false);
  for (;;) {
    if (nextMessage(out, hWnd, first, last, true)) return out->message == WM_QUIT ? FALSE : TRUE;
    pollQt(true);
    if (nextMessage(out, hWnd, first, last, true)) return out->message == WM_QUIT ? FALSE : TRUE;
    // A wait here has no bound, so PeekMessage's must not wake it.
    if (g_peekBound != nullptr) g_peekBound->stop();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    g_lastQtPoll.restart();
  }
}

BOOL PeekMessage(MSG* msg, HWND hWnd, UINT first, UINT last, UINT flags) {
  const bool remove = (flags & PM_REMOVE) != 0;
  pollQt(false);
  if (nextMessage(msg, hWnd, first, last, remove)) return TRUE;
  // Nothing waits: yield until the next event of any kind, as the old
  // system let other programs run here, so a polling loop does not spin.
  // Qt events already waiting are taken by this same pass without a wait,
  // so no pass of its own goes before it: at the line rate the receive
  // loop comes here once a display frame.
  // The bound is armed once and left to run out rather than set again at
  // every call: a receive loop polls here a hundred times a second, and
  // each new timer costs more than the rare wake-up of a late one.
  // While the display frame clock runs, its next tick ends the wait sooner.
  if (g_peekBound == nullptr) {
    g_peekBound = new QTimer(QCoreApplication::instance());
    g_peekBound->setSingleShot(true);
    g_peekBound->setTimerType(Qt::CoarseTimer);
  }
  if (platform_frame_running()) {
    if (g_peekBound->isActive()) g_peekBound->stop();
  } else if (!g_peekBound->isActive()) {
    g_peekBound->start(kPeekYieldMaxMs);
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  g_lastQtPoll.restart();
  return nextMessage(msg, hWnd, first, last, remove) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd != 0 && platform_window(hWnd) == nullptr) return FALSE;
  g_queue.push_back({MSG{hWnd, msg, wParam, lParam, platform_time(), {}}, {}, false});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  g_quitPosted = true;
  g_quitCode = exitCode;
}

std::int16_t GetKeyState(int vk) {
  constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);
  switch (vk) {
    case VK_SHIFT: return g_keys.shift ? kDown : 0;
    case VK_CONTROL: return g_keys.ctrl ? kDown : 0;
    case VK_MENU: return g_keys.alt ? kDown : 0;
    default: return 0;
  }
}

// ===========================================================================
// Sending and dispatching
// ===========================================================================
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return platform_call_proc(hWnd, msg, wParam, lParam);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == 0) return 0;
  return platform_call_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ===========================================================================
// TranslateMessage
// ===========================================================================
namespace {

// Keys that give a character whatever the keyboard layout says.
struct KeyChar {
  WPARAM vk;
  int ch;
};
constexpr KeyChar kFixedKeyChars[] = {
    {VK_BACK, 0x08},     // Backspace
    {VK_TAB, 0x09},      // Tab (also with Shift)
    {VK_RETURN, 0x0D},   // Enter
    {VK_ESCAPE, 0x1B},   // Escape
};

constexpr int kNoChar = -1;
constexpr int kFirstPrintable = 0x20;
constexpr int kDeleteChar = 0x7F;

bool isControlChar(int ch) { return (ch >= 0 && ch < kFirstPrintable) || ch == kDeleteChar; }

// The character a key-down made on the old system, kNoChar for none.
// keys.typed is the Windows-1252 byte the keyboard layout typed.
int charOfKey(WPARAM vk, const PlatformKeyState& keys) {
  for (const KeyChar& k : kFixedKeyChars)
    if (k.vk == vk) return k.ch;
  if (vk == VK_DELETE) return kNoChar;   // the Delete key types nothing (X's text for it is 0x7F)
  if (keys.ctrl && !keys.alt) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<int>(vk - 'A' + 1);
    // Ctrl+@ [ \ ] ^ _ and whatever control character the layout makes.
    return isControlChar(keys.typed) ? keys.typed : kNoChar;
  }
  return keys.typed >= kFirstPrintable && keys.typed != kDeleteChar ? keys.typed : kNoChar;
}

}   // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  // The character comes from the key-down as it was taken from the queue;
  // a key-down made up by the program carries no text.
  PlatformKeyState keys = g_keys;
  keys.typed = kNoChar;
  if (msg->hwnd == g_lastKeyDown.hwnd && msg->message == g_lastKeyDown.message &&
      msg->wParam == g_lastKeyDown.wParam && msg->lParam == g_lastKeyDown.lParam &&
      msg->time == g_lastKeyDown.time)
    keys = g_lastKeyDownKeys;
  const int ch = charOfKey(msg->wParam, keys);
  if (ch == kNoChar) return FALSE;
  const UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSKEYDOWN + 2 : WM_CHAR;   // WM_SYSCHAR
  QueuedMessage q{MSG{msg->hwnd, charMsg, static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt},
                  keys, true};
  // The character comes next, before anything posted after the key.
  g_queue.push_front(q);
  return TRUE;
}

// ===========================================================================
// DefWindowProc
// ===========================================================================
namespace {
constexpr LPARAM kContextMenuFromKeys = -1;   // WM_CONTEXTMENU's lParam when no point was clicked
}   // namespace

LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_ERASEBKGND: {
      COLORREF color = 0;
      if (w->cls == nullptr || !platform_brush_color(w->cls->wc.hbrBackground, &color)) return 0;
      HBRUSH brush = CreateSolidBrush(color);
      RECT box{};
      GetClipBox(static_cast<HDC>(wParam), &box);
      FillRect(static_cast<HDC>(wParam), &box, brush);
      DeleteObject(brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_RBUTTONUP:   // the picture menu, where one is set (picture.h)
      if (const ShellHooks& shell = platform_shell_hooks(); shell.pictureMenu != nullptr) {
        shell.pictureMenu(hWnd, lParam);
      }
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The Menu key, pressed and released, asks for the context menu.
      if (wParam == VK_APPS) SendMessage(hWnd, WM_CONTEXTMENU, hWnd, kContextMenuFromKeys);
      return 0;
    case WM_CONTEXTMENU:
      // A child hands it to its parent; from the keys, a top-level window
      // opens the picture menu at the middle of its area.
      if (w->parent != 0) return SendMessage(w->parent, WM_CONTEXTMENU, wParam, lParam);
      if (const ShellHooks& shell = platform_shell_hooks();
          lParam == kContextMenuFromKeys && shell.pictureMenuAtMiddle != nullptr) {
        shell.pictureMenuAtMiddle(hWnd);
      }
      return 0;
    case WM_NCPAINT:   // Qt draws the frame
    default: return 0;
  }
}

// ===========================================================================
// The modal loop
// ===========================================================================
bool platform_run_modal(HWND owner, const bool* done) {
  const PaintShowingFreed freed;
  const bool ownerWasEnabled = owner != 0 && IsWindow(owner) && platform_window(owner)->enabled;
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  bool quit = false;
  MSG msg{};
  while (done == nullptr || !*done) {
    const bool idle = platform_modal_watched() && !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    // Whoever watches what is up may act on it now (modal_observer.h); what
    // it did is looked at before the loop waits.
    if (idle && platform_modal_idle()) continue;
    if (!GetMessage(&msg, 0, 0, 0)) {
      quit = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
  return !quit;
}

bool platform_message_waiting(MSG* msg) {
  pollQt(true);
  return nextMessage(msg, 0, 0, 0, false);
}
