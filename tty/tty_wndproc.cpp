// The main window procedure: one row per message that the window handles,
// looked up by one loop; every other message goes to DefWindowProc.
#include "input/input_file.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "tty/dialogs.h"
#include "tty/tty.h"
#include "windraw/lamps.h"
#include "windraw/panel.h"

namespace {

constexpr char kCloseQuestion[] = "OK to close window?";

using MessageHandler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// The buttons must exist before CreateTTYInfo, whose WM_SIZE leads to positionButtons while
// WM_CREATE is still being handled.
LRESULT onCreate(HWND hWnd, UINT, WPARAM, LPARAM lParam) {
  const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
  initWinbuttonData();
  createWinButtons(hWnd, cs ? cs->hInstance : 0);
  return CreateTTYInfo(hWnd);
}

// The quit message is posted even when DestroyTTYInfo finds no record, so the message loop ends in
// that case too.
LRESULT onDestroy(HWND hWnd, UINT, WPARAM, LPARAM) {
  DestroyTTYInfo(hWnd);
  PostQuitMessage(0);
  return 0;
}

// The high word is the height and the low word the width: 0x02580320 gives 600 high and 800 wide.
LRESULT onSize(HWND hWnd, UINT, WPARAM, LPARAM lParam) {
  SizeTTY(hWnd, HIWORD(static_cast<std::uintptr_t>(lParam)),
          LOWORD(static_cast<std::uintptr_t>(lParam)));
  return 0;
}

LRESULT onSetFocus(HWND hWnd, UINT, WPARAM, LPARAM) {
  SetTTYFocus(hWnd);
  return 0;
}

// DefWindowProc is not called, so PaintTTY itself must clear the update region, through BeginPaint
// or ValidateRect; otherwise WM_PAINT would keep coming.
LRESULT onPaint(HWND hWnd, UINT, WPARAM, LPARAM) {
  PaintTTY(hWnd);
  return 0;
}

// ExitCommand posts WM_CLOSE, so the menu's Exit asks the same question. Any answer but OK returns
// 0 and leaves the window open.
LRESULT onClose(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (MessageBox(hWnd, kCloseQuestion, gszAppName, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
    return DefWindowProc(hWnd, uMsg, wParam, lParam);   // destroys the window
  }
  return 0;
}

LRESULT onDrawItem(HWND hWnd, UINT, WPARAM, LPARAM lParam) {
  return drawWinButton(hWnd, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
}

LRESULT onCommNotify(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  ProcessCOMMNotification(hWnd, wParam, lParam);
  return 0;
}

// This only rewinds the read position and invalidates nothing, so the picture is rebuilt when a
// WM_PAINT next finds an invalid area.
LRESULT onNcPaint(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The frame was repainted: the next paint rebuilds the picture.
  rewindInputFile();
  return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

LRESULT onKeyDown(HWND hWnd, UINT, WPARAM wParam, LPARAM) {
  // Set before the key is handled, because sendModem finds the port through myWindow, not through
  // a handle passed to it.
  myWindow = hWnd;
  processKeyDown(hWnd, wParam);
  return 0;   // never passed on, mapped or not
}

LRESULT onChar(HWND hWnd, UINT, WPARAM wParam, LPARAM) {
  myWindow = hWnd;
  // Only the low byte is the character. The result is ignored: with the port closed the character
  // is dropped without a message.
  ProcessTTYCharacter(hWnd, LOBYTE(wParam));
  return 0;
}

// The timer id is not checked, so a second timer on this window would flash the lamps as well.
LRESULT onTimer(HWND hWnd, UINT, WPARAM, LPARAM) {
  flashLamps(hWnd);
  return 0;
}

LRESULT onLButtonDown(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  myWindow = hWnd;
  // The casts keep the sign of client coordinates: 0xFFFE becomes -2, not 65534.
  const auto x = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  const auto y = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  // Zero means the panel did not take the click, which then gets the default handling.
  if (ProcessMouseDown(hWnd, wParam, x, y) == 0) {
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// WM_COMMAND: the menu commands by number, anything else from a panel button
// ---------------------------------------------------------------------------
using CommandHandler = BOOL (*)(HWND);

struct CommandRow {
  WPARAM command;
  CommandHandler handler;
};

constexpr CommandRow kCommands[] = {
    // command           handler
    {IDM_SHOWBUTTONS, toggleShowButtons}, {IDM_CONNECT, ConnectCommand},
    {IDM_DISCONNECT, DisconnectCommand},  {IDM_EXIT, ExitCommand},
    {IDM_SETTINGS, SelectPortCommand},    {IDM_ABOUT, AboutCommand},
};

// The whole wParam is compared, so a panel button whose wParam equals a menu command would run
// that command instead. The handler's result is dropped: a command that returns FALSE still counts
// as handled and does not fall through to the buttons.
LRESULT onCommand(HWND hWnd, UINT, WPARAM wParam, LPARAM lParam) {
  for (const CommandRow& row : kCommands) {
    if (row.command == wParam) {
      row.handler(hWnd);
      return 0;
    }
  }
  processButtonCommand(hWnd, lParam);
  return 0;
}

// ---------------------------------------------------------------------------
// The routing table
// ---------------------------------------------------------------------------
struct MessageRow {
  UINT message;
  MessageHandler handler;
};

constexpr MessageRow kRoutes[] = {
    // message          handler          result
    {WM_CREATE, onCreate},             // CreateTTYInfo's: 1, or -1 to fail creation
    {WM_DESTROY, onDestroy},           // 0
    {WM_SIZE, onSize},                 // 0
    {WM_SETFOCUS, onSetFocus},         // 0
    {WM_PAINT, onPaint},               // 0
    {WM_CLOSE, onClose},               // DefWindowProc's on OK, else 0
    {WM_DRAWITEM, onDrawItem},         // the owner-draw handler's
    {WM_COMMNOTIFY, onCommNotify},     // 0
    {WM_NCPAINT, onNcPaint},           // DefWindowProc's
    {WM_KEYDOWN, onKeyDown},           // 0
    {WM_CHAR, onChar},                 // 0
    {WM_COMMAND, onCommand},           // 0
    {WM_TIMER, onTimer},               // 0
    {WM_LBUTTONDOWN, onLButtonDown},   // DefWindowProc's when not a touch, else 0
};

}   // namespace

// The first matching row wins, so a second row for the same message would never run. The procedure
// can be entered again before a handler returns, as when ResetTTYScreen sends WM_SIZE during
// WM_CREATE, so a handler must leave shared state usable before it sends messages or opens a
// message box.
LRESULT TTYWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  for (const MessageRow& row : kRoutes) {
    if (row.message == uMsg) {
      return row.handler(hWnd, uMsg, wParam, lParam);
    }
  }
  return DefWindowProc(hWnd, uMsg, wParam, lParam);
}
