// Panel lamps and their shared flash phase.
#include "windraw/lamps.h"

#include "platform/platform.h"
#include "windraw/panel_state.h"
#include "windraw/panel_table.h"

std::int16_t flash_state = 0;

namespace {

// Lamp n drives switch n + 1; the panel's switches run from 61 to 84, and
// the range accepted reaches one below them.
constexpr int kFirstLampSwitch = 60;
constexpr int kLastLampSwitch = 84;

// With the panel shown the button takes the focus and is drawn again, as
// the host's panel firmware expects of a lamp it changes.
void showLamp(const mybuttonData& e) {
  if (showButtons == 0 || e.bd_hWnd == 0) return;
  SetFocus(e.bd_hWnd);
  InvalidateRect(e.bd_hWnd, nullptr, FALSE);
}

}   // namespace

int set_lamp(std::int16_t lamp, std::int16_t state) {
  const int n = lamp + 1;
  if (n < kFirstLampSwitch || n > kLastLampSwitch) return 0;
  for (int i = 0; i < PANEL_TABLE_SIZE && dataButtons[i].bd_switch_num != 0; ++i) {
    mybuttonData& e = dataButtons[i];
    if (e.bd_switch_num != n) continue;
    lamps_map[i] = static_cast<std::uint8_t>(state);
    e.bd_state = (state == LAMP_ON || (state == LAMP_FLASH && flash_state != 0)) ? 1 : 0;
    showLamp(e);
  }
  return 0;
}

int flashLamps(HWND /*hWnd*/) {
  flash_state = flash_state == 0 ? 1 : 0;
  for (int i = 0; i < PANEL_TABLE_SIZE && dataButtons[i].bd_switch_num != 0; ++i) {
    if (lamps_map[i] != LAMP_FLASH) continue;
    dataButtons[i].bd_state = flash_state;
    showLamp(dataButtons[i]);
  }
  return 0;
}
