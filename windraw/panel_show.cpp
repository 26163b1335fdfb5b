// Showing and hiding the panel on the operator's command, remembered in the
// settings file.
#include "input/input_file.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "tty/tty.h"
#include "windraw/panel.h"
#include "windraw/panel_state.h"
#include "windraw/panel_table.h"
#include "windraw/screen.h"

namespace {
constexpr int kSettingSize = 31;   // "%d" of a 16-bit value, with room
}

BOOL updateShowButtons(HWND hWnd) {
  CheckMenuItem(GetMenu(hWnd), IDM_SHOWBUTTONS,
                MF_BYCOMMAND | (showButtons ? MF_CHECKED : MF_UNCHECKED));
  for (int i = 0; i < PANEL_TABLE_SIZE && dataButtons[i].bd_switch_num != 0; ++i) {
    if (dataButtons[i].bd_hWnd != 0)
      ShowWindow(dataButtons[i].bd_hWnd, showButtons ? SW_SHOW : SW_HIDE);
  }
  setScaleing();
  positionButtons();
  rewindInputFile();
  InvalidateRect(hWnd, nullptr, TRUE);
  return TRUE;
}

BOOL toggleShowButtons(HWND hWnd) {
  if (GetTTYInfo(hWnd) == nullptr) return FALSE;
  showButtons = showButtons == 0 ? 1 : 0;
  char value[kSettingSize];
  wsprintf(value, "%d", showButtons);
  // The panel changes whether or not the file could be written.
  WritePrivateProfileString(gszAppName, gszIniButtons, value, gszIniFileName);
  return updateShowButtons(hWnd);
}
