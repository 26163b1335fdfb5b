// Placeholders for the panel and the operator input, awaiting the panel
// work: no buttons exist yet, lamps show nothing and no input is mapped.
// updateShowButtons already does what the rest of the window relies on
// (the check mark, the rescale, the rewind and the repaint), so the LCD
// fills the client area as it will with the panel hidden.
#include "input/input_file.h"
#include "platform/platform.h"
#include "windraw/panel.h"
#include "windraw/panel_state.h"
#include "windraw/screen.h"

namespace {
constexpr UINT kShowButtonsItem = 101;   // "&Show buttons"
}

int initWinbuttonData() { return 0; }   // awaiting the button table

int createWinButtons(HWND hWnd, HINSTANCE hInstance) {
  (void)hWnd;   // awaiting the panel buttons
  (void)hInstance;
  return 0;
}

int positionButtons() { return 0; }   // no buttons to lay out yet

BOOL updateShowButtons(HWND hWnd) {
  CheckMenuItem(GetMenu(hWnd), kShowButtonsItem,
                MF_BYCOMMAND | (showButtons ? MF_CHECKED : MF_UNCHECKED));
  setScaleing();
  positionButtons();
  rewindInputFile();
  InvalidateRect(hWnd, nullptr, TRUE);
  return TRUE;
}

BOOL toggleShowButtons(HWND hWnd) {
  (void)hWnd;   // awaiting the panel
  return FALSE;
}

LRESULT drawWinButton(HWND hWnd, const DRAWITEMSTRUCT* lpDrawItem) {
  (void)hWnd;   // no owner-drawn buttons exist yet
  (void)lpDrawItem;
  return 0;
}

int flashLamps(HWND hWnd) {
  (void)hWnd;   // awaiting the lamps
  return 0;
}

int ProcessMouseDown(HWND hWnd, WPARAM wParam, std::int16_t posx, std::int16_t posy) {
  (void)hWnd;   // awaiting the touch grid: no click is a touch yet
  (void)wParam;
  (void)posx;
  (void)posy;
  return 0;
}

int processKeyDown(HWND hWnd, WPARAM wVirtKey) {
  (void)hWnd;   // awaiting the key-down table
  (void)wVirtKey;
  return 0;
}

BOOL ProcessTTYCharacter(HWND hWnd, BYTE bOut) {
  (void)hWnd;   // awaiting the character table
  (void)bOut;
  return FALSE;
}

int processButtonCommand(HWND hWnd, LPARAM lParam) {
  (void)hWnd;   // awaiting the panel buttons
  (void)lParam;
  return 0;
}
