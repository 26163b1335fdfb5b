// Where the panel's buttons sit: the strip under the LCD holds rows 0 and 1,
// the strip to its right rows 2 to 5 in columns 8 and 9. Every size is a
// whole fraction of the client area, so the panel grows with the window.
#include "platform/platform.h"
#include "tty/tty.h"
#include "windraw/panel.h"
#include "windraw/panel_state.h"
#include "windraw/panel_table.h"
#include "windraw/screen.h"

namespace {

// Fractions of the client area (integer divisions).
constexpr int kColumnsUnderLcd = 8;       // hStep = (W - buttonsAreaWidth) / 8
constexpr int kRowSteps = 7;              // vStep = H / 7
constexpr int kLargeKeyPart = 12;         // large keys: W / 12 x H / 12
constexpr int kSmallKeyPart = 16;         // small keys: W / 16 x H / 16
constexpr int kIndicatorWidthPart = 50;   // indicator: W / 50 x H / 30
constexpr int kIndicatorHeightPart = 30;
constexpr int kGapPart = 16;   // the gap beside the edges: a sixteenth of a step

constexpr std::int16_t kRightColumn = 9;
constexpr std::int16_t kInnerRightColumn = 8;

}   // namespace

int positionButtons() {
  if (showButtons == 0) return 0;

  RECT client;
  GetClientRect(myWindow, &client);
  const int W = client.right;
  const int H = client.bottom;

  const int hStep = (W - buttonsAreaWidth) / kColumnsUnderLcd;
  const int vStep = H / kRowSteps;
  const int bigX = W / kLargeKeyPart, bigY = H / kLargeKeyPart;
  const int smallX = W / kSmallKeyPart, smallY = H / kSmallKeyPart;
  const int indicatorX = W / kIndicatorWidthPart, indicatorY = H / kIndicatorHeightPart;

  for (int i = 0; i < PANEL_TABLE_SIZE && dataButtons[i].bd_switch_num != 0; ++i) {
    const mybuttonData& e = dataButtons[i];

    // Centres: vCentre upwards from the bottom edge, hCentre from the left.
    int vCentre;
    if (e.bd_row == 0) vCentre = vStep / kGapPart + bigY / 2;
    else if (e.bd_row == 1) vCentre = (buttonsAreaDepth / 3) * 2;
    else vCentre = e.bd_row * vStep + bigY / 2;

    int hCentre;
    if (e.bd_col == kRightColumn) hCentre = W - (hStep / kGapPart + bigX / 2);
    else if (e.bd_col == kInnerRightColumn)
      hCentre = lcdBoarderRect.right + hStep / kGapPart + smallX / 2;
    else hCentre = e.bd_col * hStep + bigX / 2;

    int width, height;
    if (e.bd_type == PANEL_TYPE_LARGE) {
      width = bigX;
      height = bigY;
    } else if (e.bd_type == PANEL_TYPE_SMALL) {
      width = smallX;
      height = smallY;
    } else {
      width = indicatorX;
      height = indicatorY;
    }

    const int left = hCentre - width / 2;
    const int top = H - (vCentre + height / 2);
    if (e.bd_hWnd != 0) MoveWindow(e.bd_hWnd, left, top, width, height, FALSE);
  }
  InvalidateRect(myWindow, nullptr, TRUE);
  return 0;
}
