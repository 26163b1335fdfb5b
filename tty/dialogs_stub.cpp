// Placeholders for the Port Settings and About dialogs: they do nothing
// until the settings and dialog work fills them in.
#include "tty/dialogs.h"

BOOL SelectPortCommand(HWND hWnd) {
  (void)hWnd;   // awaiting the Port Settings dialog
  return FALSE;
}

BOOL AboutCommand(HWND hWnd) {
  (void)hWnd;   // awaiting the About box
  return FALSE;
}
