// What the window core asks of the desktop shell (platform/shell/): the
// status strip under the main window, the place the main window is given
// and kept between runs, and the picture menu. The window core never calls
// the shell itself; the shell fills these slots when the program turns a
// feature on (ShowLinkStatusStrip, RememberWindowPlace, SetPictureMenu), so
// a window made without a shell, as in most tests, has none of them.
#pragma once

#include "platform/types.h"

struct PlatformWindow;

struct ShellHooks {
  // A new top-level window, before WM_CREATE: the strip grows the frame
  // first, then a saved place (a frame with its strip) sets its size.
  void (*attachStrip)(PlatformWindow* w) = nullptr;
  void (*restorePlace)(PlatformWindow* w, bool defaultPos, bool defaultSize) = nullptr;
  // A top-level window about to be destroyed.
  void (*keepPlace)(PlatformWindow* w) = nullptr;
  // A right button released at a client point (lParam as WM_RBUTTONUP's),
  // and the Menu key: true when the picture menu was opened.
  bool (*pictureMenu)(HWND hWnd, LPARAM lParam) = nullptr;
  bool (*pictureMenuAtMiddle)(HWND hWnd) = nullptr;
};

// The slots, for the shell to fill and the window core to call through.
ShellHooks& platform_shell_hooks();
