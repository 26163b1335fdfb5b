// The panel's button table: one row per owner-drawn button of the main
// window, with where it sits, the switch it reports, the lamp that drives it,
// how it is drawn and its legend. Every walk over the table starts at entry 0
// and stops at the first entry whose switch number is 0, and in any case
// after PANEL_TABLE_SIZE entries; an entry's index is its name everywhere.
//
// The table is built once per window (initWinbuttonData) and is constant
// afterwards except for bd_hWnd (set when the buttons are created) and
// bd_state (set by the lamps).
#pragma once

#include <cstdint>

#include "platform/types.h"

inline constexpr int PANEL_TABLE_SIZE = 24;    // 23 buttons and the end entry
inline constexpr int PANEL_LEGEND_SIZE = 31;   // legend characters and the NUL

// Drawing types, which are also the size classes of the layout.
inline constexpr std::int16_t PANEL_TYPE_LARGE = 0;         // large rectangular key
inline constexpr std::int16_t PANEL_TYPE_SMALL = 1;         // small rounded key
inline constexpr std::int16_t PANEL_TYPE_INDICATOR = 132;   // round indicator

// Lamp modes the host asks for (lamps_map).
inline constexpr std::uint8_t LAMP_OFF = 0;
inline constexpr std::uint8_t LAMP_ON = 1;
inline constexpr std::uint8_t LAMP_FLASH = 2;

struct mybuttonData {
  HWND bd_hWnd;          // the button's child window; 0 until created
  std::int16_t bd_row;   // 0 lowest row under the LCD, 1 above it, 2..5 the right strip upwards
  std::int16_t bd_col;   // 0..7 across the bottom strip; 8, 9 the right strip
  std::int16_t bd_switch_num;   // switch reported on a click, matched by lamps; 0 ends the table
  std::int16_t bd_type;         // PANEL_TYPE_...
  std::uint8_t bd_red, bd_green, bd_blue;   // colour of the lit button
  std::uint16_t bd_dt_align;                // DrawText flags of a small key's legend
  std::int16_t bd_state;                    // 1 while drawn lit, 0 while dark
  char bd_zlegend[PANEL_LEGEND_SIZE];       // a CR separates two lines
};

extern mybuttonData dataButtons[PANEL_TABLE_SIZE];
extern std::uint8_t lamps_map[PANEL_TABLE_SIZE];   // LAMP_... last set by the host, per entry

// The entry whose window is hWnd, walking the table; -1 when none (hWnd 0
// never matches).
int panelEntryOf(HWND hWnd);
