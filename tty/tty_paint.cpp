// Painting and resizing the main window. A paint replays the display list
// from its read position; a resize or regained focus rewinds it first, so
// the next paint rebuilds the picture since the last clear at the new scale.
#include "input/input_file.h"
#include "platform/platform.h"
#include "tty/tty.h"
#include "windraw/panel.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

BOOL PaintTTY(HWND hWnd) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) {
    // No record yet: let the region go, or the queue would offer this
    // paint for ever.
    ValidateRect(hWnd, nullptr);
    return FALSE;
  }
  if (!GetUpdateRect(hWnd, nullptr, FALSE)) {
    return FALSE;   // nothing invalid: the read position stays
  }
  PAINTSTRUCT ps{};
  myDC = BeginPaint(hWnd, &ps);
  if (!myDC) {
    return FALSE;
  }
  const HGDIOBJ hOldFont = SelectObject(myDC, np->hTTYFont);
  SetTextColor(myDC, np->rgbFGColor);
  SetBkColor(myDC, GetSysColor(COLOR_WINDOW));
  myWindow = hWnd;

  // The host's clip window and the text position carry over from the paint
  // before: how the line's bytes fell into reads must not change the picture.
  resume_host_drawing();
  readInputFile();
  keep_host_drawing();

  SelectObject(myDC, hOldFont);
  EndPaint(hWnd, &ps);
  myDC = 0;
  return TRUE;
}

BOOL SizeTTY(HWND hWnd, WORD wVertSize, WORD wHorzSize) {
  (void)wVertSize;   // the layout reads the client rectangle itself
  (void)wHorzSize;
  if (!GetTTYInfo(hWnd)) {
    return FALSE;
  }
  InvalidateRect(hWnd, nullptr, TRUE);
  myWindow = hWnd;
  setScaleing();
  positionButtons();
  rewindInputFile();
  return TRUE;
}

BOOL SetTTYFocus(HWND hWnd) {
  if (!GetTTYInfo(hWnd)) {
    return FALSE;
  }
  InvalidateRect(hWnd, nullptr, TRUE);
  rewindInputFile();
  return TRUE;
}

BOOL KillTTYFocus(HWND hWnd) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) {
    return FALSE;
  }
  // No operation ever creates a caret, so there is none to hide here; the
  // state is cleared all the same.
  if (np->fConnected && np->wCursorState) {
    np->wCursorState = 0;
  }
  return TRUE;
}
