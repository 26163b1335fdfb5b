// Keys as the host's key codes: the key-down table maps the keys that give
// no character (and Backspace, Tab, Escape, which also give one); the
// character table maps what the keyboard types, while the port is open.
#include "cgiout/events.h"
#include "platform/platform.h"
#include "tty/tty.h"

namespace {

// Key codes above the byte range.
constexpr std::int16_t kKeyBackspace = 256;
constexpr std::int16_t kKeyShift = 257;
constexpr std::int16_t kKeyEnter = 259;
constexpr std::int16_t kKeyEscape = 260;
constexpr std::int16_t kKeyTab = 261;
constexpr std::int16_t kFunctionKeyOffset = 240;   // F1 (0x70) gives 352 ... F15 (0x7E) 366

struct KeyRow {
  WPARAM vk;
  std::int16_t code;
};

constexpr KeyRow kKeyDown[] = {
    // virtual key  key code
    {VK_BACK, kKeyBackspace}, {VK_TAB, kKeyTab}, {VK_SHIFT, kKeyShift},
    {VK_ESCAPE, kKeyEscape},  {VK_LEFT, 28},     {VK_UP, 30},
    {VK_RIGHT, 29},           {VK_DOWN, 31},
};

struct CharRow {
  BYTE ch;
  std::int16_t code;
};

// Any byte not here is sent as itself.
constexpr CharRow kCharacters[] = {
    // character        key code
    {0x03, kKeyEnter},                              // Ctrl+C
    {0x0D, kKeyEnter},                              // the Enter key
    {0x08, kKeyBackspace}, {0x7F, kKeyBackspace},   // delete character
    {0x09, kKeyTab},       {0x1B, kKeyEscape},
};

}   // namespace

int processKeyDown(HWND /*hWnd*/, WPARAM wVirtKey) {
  // Handed on whether or not the port is open: the port writer decides.
  if (wVirtKey >= VK_F1 && wVirtKey <= VK_F15) {
    cgi_kb_event(static_cast<std::int16_t>(wVirtKey + kFunctionKeyOffset));
    return 0;
  }
  for (const KeyRow& row : kKeyDown) {
    if (row.vk == wVirtKey) {
      cgi_kb_event(row.code);
      break;
    }
  }
  return 0;
}

BOOL ProcessTTYCharacter(HWND hWnd, BYTE bOut) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np || !np->fConnected) return FALSE;
  std::int16_t code = bOut;
  for (const CharRow& row : kCharacters) {
    if (row.ch == bOut) {
      code = row.code;
      break;
    }
  }
  cgi_kb_event(code);
  return TRUE;
}
