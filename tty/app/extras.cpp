// What the program adds around the system (see extras.h). A right click has
// no row in the window procedure, so it reaches default processing, where
// the platform's picture menu hangs; nothing reaches the host and the
// display list does not change. The window's place is kept in a file of its
// own beside the settings. The link-status strip goes below the main
// window's client area.
#include "tty/app/extras.h"

#include "platform/picture.h"
#include "platform/status_strip.h"
#include "platform/window_place.h"
#include "tty/tty.h"
#include "windraw/screen.h"

namespace {
constexpr char kWindowPlaceFile[] = "TLRXWND.INI";   // beside TLRX.INI, never in it
}   // namespace

void SetUpProgramExtras() {
  // The picture is the LCD area with its margin (the host's right and
  // bottom edges land just outside lcdRect); only a click on the LCD
  // itself opens the menu.
  SetPictureMenu(gszTTYClass, &lcdBoarderRect, &lcdRect);
  RememberWindowPlace(gszTTYClass, kWindowPlaceFile);
  ShowLinkStatusStrip();
}
