// The panel's button table as data, the per-entry lamp modes, and the
// creation of the buttons' child windows.
#include "windraw/panel_table.h"

#include <cstring>

#include "platform/platform.h"
#include "windraw/panel.h"

// The first entry with bd_switch_num 0 ends the table, so loops here, in the layout and in the
// lamps stop there and no real button may use switch 0.
mybuttonData dataButtons[PANEL_TABLE_SIZE];
// Shares its index with dataButtons: lamps_map[i] is the mode of dataButtons[i]. initWinbuttonData
// leaves it alone, so it starts as zeros from static storage.
std::uint8_t lamps_map[PANEL_TABLE_SIZE];

namespace {

// The '\r' in a legend breaks the line only without DT_SINGLELINE, and DT_VCENTER works only with
// it, so two-line legends start at the top of their rectangle.
constexpr std::uint16_t kTwoLines = DT_CENTER | DT_WORDBREAK;                // 0x11
constexpr std::uint16_t kOneLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;   // 0x25

struct ButtonRow {
  std::int16_t row, col, switch_num, type;
  std::uint8_t red, green, blue;
  std::uint16_t dt_align;
  const char* legend;
};

// The 23 buttons in table order; the end entry follows from the template.
constexpr ButtonRow kButtons[] = {
    // row col switch type                  lit colour        legend format  legend
    {0, 0, 61, PANEL_TYPE_LARGE, 127, 255, 127, kTwoLines, "<<\rREW"},
    {0, 1, 62, PANEL_TYPE_LARGE, 127, 255, 127, kTwoLines, ">>\rFF"},
    {0, 2, 63, PANEL_TYPE_LARGE, 127, 255, 127, kTwoLines, ">\rPLAY"},
    {0, 3, 64, PANEL_TYPE_LARGE, 127, 255, 127, kOneLine, "STOP"},
    {0, 4, 65, PANEL_TYPE_LARGE, 255, 20, 20, kOneLine, "REC"},
    {0, 5, 66, PANEL_TYPE_SMALL, 255, 0, 0, kTwoLines, "Record\rEnable"},
    {0, 6, 67, PANEL_TYPE_SMALL, 255, 255, 0, kOneLine, "Preview"},
    {0, 7, 75, PANEL_TYPE_SMALL, 0, 255, 0, kOneLine, "Search"},
    {1, 0, 68, PANEL_TYPE_SMALL, 200, 200, 200, kOneLine, "Cue 0"},
    {1, 1, 69, PANEL_TYPE_SMALL, 200, 200, 200, kOneLine, "Cue 1"},
    {1, 2, 70, PANEL_TYPE_SMALL, 0, 255, 0, kTwoLines, "Auto\rPlay"},
    {1, 3, 71, PANEL_TYPE_SMALL, 0, 255, 0, kTwoLines, "Auto\rReturn"},
    {1, 4, 72, PANEL_TYPE_SMALL, 200, 200, 200, kOneLine, "Store"},
    {1, 5, 73, PANEL_TYPE_SMALL, 200, 200, 200, kTwoLines, "Drop\rIn"},
    {1, 6, 74, PANEL_TYPE_SMALL, 200, 200, 200, kTwoLines, "Drop\rOut"},
    {2, 8, 79, PANEL_TYPE_SMALL, 0, 255, 0, kTwoLines, "Group\rAssign"},
    {3, 8, 78, PANEL_TYPE_SMALL, 255, 255, 0, kOneLine, "Mix On"},
    {4, 8, 77, PANEL_TYPE_SMALL, 200, 200, 200, kTwoLines, "Mode\rSnap"},
    {2, 9, 83, PANEL_TYPE_SMALL, 0, 255, 0, kTwoLines, "Glide\rBack"},
    {3, 9, 82, PANEL_TYPE_SMALL, 0, 255, 0, kOneLine, "Setup"},
    {4, 9, 81, PANEL_TYPE_SMALL, 200, 200, 200, kOneLine, "Trans"},
    {5, 9, 80, PANEL_TYPE_SMALL, 255, 255, 0, kOneLine, "Abort"},
    {5, 8, 84, PANEL_TYPE_INDICATOR, 0, 255, 0, kOneLine, ""},
};
// With 23 rows the size must be 24. This keeps the fill loop of initWinbuttonData in bounds and
// leaves one entry over as the end mark.
static_assert(sizeof kButtons / sizeof kButtons[0] == PANEL_TABLE_SIZE - 1,
              "every entry but the end entry is a button");

// Creation sizes, replaced by the first layout.
constexpr int kLargeCreateWidth = 40, kLargeCreateHeight = 30;
constexpr int kOtherCreateWidth = 35, kOtherCreateHeight = 25;
// For example, entry 3 starts at (60, 60).
constexpr int kCreateStep = 20;   // entry i is created at (20 i, 20 i)

// The indicator has no legend; a screen reader still needs a name for it.
constexpr char kIndicatorName[] = "Indicator";

}   // namespace

// Gives every entry the same defaults, then lays the rows over them. It clears bd_hWnd, so running
// it after createWinButtons would lose the window handles.
int initWinbuttonData() {
  // Entry 0 doubles as the template, so it must be copied to the others before the first row
  // overwrites it.
  mybuttonData& tmpl = dataButtons[0];
  tmpl.bd_hWnd = 0;
  tmpl.bd_row = 0;
  tmpl.bd_col = 0;
  tmpl.bd_switch_num = 0;
  tmpl.bd_type = PANEL_TYPE_SMALL;
  tmpl.bd_red = tmpl.bd_green = tmpl.bd_blue = 200;
  tmpl.bd_state = 0;
  tmpl.bd_dt_align = kOneLine;
  tmpl.bd_zlegend[0] = '\0';
  for (int i = 1; i < PANEL_TABLE_SIZE; ++i) dataButtons[i] = tmpl;

  int i = 0;
  // Fills entries 0 to 22; entry 23 keeps the template's switch number 0 and so ends the table.
  // bd_hWnd and bd_state also stay at their template values.
  for (const ButtonRow& b : kButtons) {
    mybuttonData& e = dataButtons[i++];
    e.bd_row = b.row;
    e.bd_col = b.col;
    e.bd_switch_num = b.switch_num;
    e.bd_type = b.type;
    e.bd_red = b.red;
    e.bd_green = b.green;
    e.bd_blue = b.blue;
    e.bd_dt_align = b.dt_align;
    // strncpy writes no NUL when the legend fills the count, hence the explicit one below; a
    // longer legend is cut.
    std::strncpy(e.bd_zlegend, b.legend, PANEL_LEGEND_SIZE - 1);
    e.bd_zlegend[PANEL_LEGEND_SIZE - 1] = '\0';
  }
  return 0;
}

// Needs the filled table: before initWinbuttonData the first switch number is 0 and the loop would
// create nothing. Without WS_VISIBLE the buttons stay hidden until updateShowButtons shows them.
int createWinButtons(HWND hWnd, HINSTANCE hInstance) {
  for (int i = 0; i < PANEL_TABLE_SIZE && dataButtons[i].bd_switch_num != 0; ++i) {
    mybuttonData& e = dataButtons[i];
    const bool large = e.bd_type == PANEL_TYPE_LARGE;
    // Child id 0 for all: buttons are told apart by window handle.
    e.bd_hWnd = CreateWindow("BUTTON", e.bd_zlegend, WS_CHILD | BS_OWNERDRAW, kCreateStep * i,
                             kCreateStep * i, large ? kLargeCreateWidth : kOtherCreateWidth,
                             large ? kLargeCreateHeight : kOtherCreateHeight, hWnd, 0, hInstance,
                             nullptr);
    if (e.bd_hWnd != 0 && e.bd_zlegend[0] == '\0') SetAccessibleName(e.bd_hWnd, kIndicatorName);
  }
  return 0;
}

int panelEntryOf(HWND hWnd) {
  // An entry whose window could not be created holds handle 0, so a search for 0 could wrongly
  // match it.
  if (hWnd == 0) return -1;
  for (int i = 0; i < PANEL_TABLE_SIZE && dataButtons[i].bd_switch_num != 0; ++i) {
    if (dataButtons[i].bd_hWnd == hWnd) return i;
  }
  return -1;
}
