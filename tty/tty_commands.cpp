// The menu commands of the connection: Connect, Disconnect and Exit.
#include "platform/platform.h"
#include "tty/tty.h"

BOOL ConnectCommand(HWND hWnd) {
  if (!OpenConnection(hWnd)) {
    MessageBox(hWnd, TTY_CONNECTION_FAILED, gszAppName, MB_OK | MB_ICONEXCLAMATION);
  }
  return TRUE;
}

BOOL DisconnectCommand(HWND hWnd) {
  CloseConnection(hWnd);
  return TRUE;
}

BOOL ExitCommand(HWND hWnd) {
  PostMessage(hWnd, WM_CLOSE, 0, 0);   // the close question is WM_CLOSE's
  return TRUE;
}
