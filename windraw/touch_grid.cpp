// Clicks as the host's switches: a click on the LCD picture acts on a grid
// of 10 x 6 touch switches laid over it, a click on a panel button on that
// button's switch. Every switch is reported as a press and, at once, its
// release.
#include "cgiout/events.h"
#include "platform/platform.h"
#include "windraw/panel.h"
#include "windraw/panel_table.h"
#include "windraw/screen.h"

namespace {

constexpr int kTouchColumns = 10;
constexpr int kTouchRows = 6;
// Row 3 reports a neighbour too when the click is this close to its edge
// (fractions of a cell's width).
constexpr int kNeighbourRow = 3;
constexpr double kLeftNeighbourEdge = 0.15;
constexpr double kRightNeighbourEdge = 0.85;

constexpr std::int16_t kPressed = 1;
constexpr std::int16_t kReleased = 0;

void pressAndRelease(std::int16_t switch_num) {
  cgi_switch_change(switch_num, kPressed);
  cgi_switch_change(switch_num, kReleased);
}

bool inLcdRect(int x, int y) {
  return x >= lcdRect.left && x < lcdRect.right && y >= lcdRect.top && y < lcdRect.bottom;
}

}   // namespace

// The row and column fractions take the click's client coordinates as they
// are, from the top left of the client area rather than of the LCD, so the
// last cells stretch past the picture's margin: a click there computes row
// 6 or column 10 and reports nothing.
int ProcessMouseDown(HWND /*hWnd*/, WPARAM /*wParam*/, std::int16_t posx, std::int16_t posy) {
  if (!inLcdRect(posx, posy)) return 0;

  const long double rowFraction = static_cast<long double>(posy) / (lcdRect.bottom - lcdRect.top);
  const long tsrow = static_cast<long>(rowFraction * kTouchRows);
  if (tsrow > kTouchRows - 1) return 1;

  const long double theFraction = static_cast<long double>(posx) / (lcdRect.right - lcdRect.left);
  const long tscol = static_cast<long>(theFraction * kTouchColumns);
  if (tscol > kTouchColumns - 1) return 1;

  const auto switch_num = static_cast<std::int16_t>(tsrow * kTouchColumns + tscol + 1);
  if (tsrow != kNeighbourRow) {
    pressAndRelease(switch_num);
    return 0;
  }

  const long double theFloat = theFraction * kTouchColumns - tscol;
  cgi_switch_change(switch_num, kPressed);
  if (theFloat < kLeftNeighbourEdge && tscol != 0) {
    pressAndRelease(static_cast<std::int16_t>(switch_num - 1));
  } else if (theFloat > kRightNeighbourEdge && tscol != kTouchColumns - 1) {
    pressAndRelease(static_cast<std::int16_t>(switch_num + 1));
  }
  cgi_switch_change(switch_num, kReleased);
  return 0;
}

int processButtonCommand(HWND /*hWnd*/, LPARAM lParam) {
  // The notification code is not looked at: a click and a double click
  // alike give one press and release.
  const int i = panelEntryOf(static_cast<HWND>(LOWORD(static_cast<std::uintptr_t>(lParam))));
  if (i >= 0) pressAndRelease(dataButtons[i].bd_switch_num);
  return 0;
}
