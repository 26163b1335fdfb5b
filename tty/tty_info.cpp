// The connection record TTYINFO: its creation with the whole start-up
// sequence under WM_CREATE, the paint font, and its destruction.
#include <cstring>

#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "tty/tty.h"
#include "windraw/panel.h"
#include "windraw/panel_state.h"
#include "windraw/screen.h"

namespace {

constexpr BYTE kBlank = 0x20;
constexpr std::int16_t kTTYFontHeight = 12;

// LPTR has already zeroed the record. These values must be in place before ResetTTYScreen runs,
// because it builds the font from lfTTYFont and deletes hTTYFont when that is not null.
void setCreationValues(NPTTYINFO np) {
  np->idComDev = 0;
  np->fConnected = FALSE;
  np->wCursorState = 0;
  np->fLocalEcho = FALSE;
  np->fAutoWrap = TRUE;
  np->bPort = TTY_DEFAULT_PORT;
  np->wBaudRate = CBR_38400;
  np->bByteSize = 8;
  np->bFlowCtrl = 0x04;   // XON/XOFF alone
  np->bParity = NOPARITY;
  np->bStopBits = ONESTOPBIT;
  np->fXonXoff = FALSE;
  np->xSize = np->ySize = np->xScroll = np->yScroll = 0;
  np->xOffset = np->yOffset = np->nColumn = np->nRow = 0;
  np->hTTYFont = 0;
  np->rgbFGColor = RGB(0, 0, 0);
  np->fUseCNReceive = TRUE;
  np->fDisplayErrors = TRUE;
  std::memset(np->abScreen, kBlank, sizeof np->abScreen);

  std::memset(&np->lfTTYFont, 0, sizeof np->lfTTYFont);
  // A positive lfHeight asks for the height of the character cell; a negative one would ask for
  // the character height without internal leading.
  np->lfTTYFont.lfHeight = kTTYFontHeight;
  np->lfTTYFont.lfCharSet = OEM_CHARSET;
  np->lfTTYFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
}

}   // namespace

LRESULT CreateTTYInfo(HWND hWnd) {
  auto* np = static_cast<NPTTYINFO>(LocalAlloc(LPTR, sizeof(TTYINFO)));
  if (!np) {
    return -1;   // window creation fails
  }
  setCreationValues(np);
  // From here on GetTTYInfo finds the record. ResetTTYScreen sends WM_SIZE, and SizeTTY would skip
  // the scaling if the window word were still null.
  SetWindowWord(hWnd, GWW_NPTTYINFO, reinterpret_cast<std::uintptr_t>(np));

  ResetTTYScreen(hWnd, np);

  const HMENU hMenu = GetMenu(hWnd);
  EnableMenuItem(hMenu, IDM_DISCONNECT, MF_GRAYED | MF_DISABLED | MF_BYCOMMAND);
  EnableMenuItem(hMenu, IDM_CONNECT, MF_ENABLED | MF_BYCOMMAND);

  // Replaces the default from setCreationValues before the first open. The cast keeps the low
  // byte, so a stored 258 becomes port 2.
  np->bPort = static_cast<BYTE>(
      GetPrivateProfileInt(gszAppName, gszIniPort, TTY_DEFAULT_PORT, gszIniFileName));
  showButtons = static_cast<std::int16_t>(
      GetPrivateProfileInt(gszAppName, gszIniButtons, TTY_DEFAULT_SHOWBUTTONS, gszIniFileName));

  // A port that fails to open does not stop creation: after the message the start-up goes on, and
  // the user can connect from the menu later.
  if (!OpenConnection(hWnd)) {
    MessageBox(hWnd, TTY_CONNECTION_FAILED, gszAppName, MB_OK | MB_ICONEXCLAMATION);
  }

  myWindow = hWnd;
  initWinTextLinesSound();
  SetTimer(hWnd, TTY_TIMER_ID, TTY_TIMER_MS, nullptr);
  updateShowButtons(hWnd);
  return 1;
}

BOOL DestroyTTYInfo(HWND hWnd) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) {
    return FALSE;
  }
  // Closed while the window word still leads to the record, since CloseConnection gets only the
  // window handle.
  if (np->fConnected) {
    CloseConnection(hWnd);
  }
  if (np->hTTYFont) {
    DeleteObject(np->hTTYFont);
  }
  // These two handles are globals that outlive the record, so they are zeroed to keep a later call
  // from deleting them twice.
  if (myBigButtonsHfont) {
    DeleteObject(myBigButtonsHfont);
    myBigButtonsHfont = 0;
  }
  if (mySmallButtonsHfont) {
    DeleteObject(mySmallButtonsHfont);
    mySmallButtonsHfont = 0;
  }
  // Nothing may find the freed record through the window word.
  SetWindowWord(hWnd, GWW_NPTTYINFO, 0);
  LocalFree(np);
  return TRUE;
}

BOOL ResetTTYScreen(HWND hWnd, NPTTYINFO npTTYInfo) {
  if (!npTTYInfo) {
    return FALSE;
  }
  if (npTTYInfo->hTTYFont) {
    DeleteObject(npTTYInfo->hTTYFont);
  }
  npTTYInfo->hTTYFont = CreateFontIndirect(&npTTYInfo->lfTTYFont);

  const HDC hDC = GetDC(hWnd);
  // GetTextMetrics measures the font selected into the context. The old font goes back before the
  // context is released.
  const HGDIOBJ hOldFont = SelectObject(hDC, npTTYInfo->hTTYFont);
  TEXTMETRIC tm{};
  GetTextMetrics(hDC, &tm);
  SelectObject(hDC, hOldFont);
  ReleaseDC(hWnd, hDC);
  npTTYInfo->xChar = tm.tmAveCharWidth;
  // Line spacing includes the external leading: a height of 12 and a leading of 1 give 13.
  npTTYInfo->yChar = static_cast<std::int16_t>(tm.tmHeight + tm.tmExternalLeading);

  // Sent, not posted: the LCD is scaled before this returns.
  RECT rcWindow{};
  GetWindowRect(hWnd, &rcWindow);
  // Width goes in the low word and height in the high word, as onSize unpacks them.
  SendMessage(hWnd, WM_SIZE, SIZE_RESTORED,
              MAKELPARAM(static_cast<WORD>(rcWindow.right - rcWindow.left),
                         static_cast<WORD>(rcWindow.bottom - rcWindow.top)));
  return TRUE;
}
