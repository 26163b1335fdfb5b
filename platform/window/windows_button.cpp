// The predefined "BUTTON" class. An owner-drawn button (BS_OWNERDRAW) has
// its parent draw it on the button's own surface through WM_DRAWITEM: the
// whole item on a paint (after the erase, when the paint erases), the
// selection on press and release (and while the left button is held, as the
// pointer leaves and comes back), the focus when it changes. A click (left
// button released over it, or the space bar) sends WM_COMMAND to the parent
// with the button's identifier in wParam and its handle in the low word of
// lParam (BN_CLICKED in the high word).
// Other button styles get a plain face with their text centred.
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/window/window_impl.h"
#include "platform/windows.h"

namespace {

constexpr LONG kButtonTypeMask = 0x0F;
constexpr WORD kBnClicked = 0;

bool ownerDrawn(const PlatformWindow* w) { return (w->style & kButtonTypeMask) == BS_OWNERDRAW; }

void drawPlain(PlatformWindow* w, HDC hdc) {
  RECT r;
  GetClientRect(w->hwnd, &r);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldBrush = SelectObject(hdc, face);
  Rectangle(hdc, r.left, r.top, r.right, r.bottom);
  SelectObject(hdc, oldBrush);
  DeleteObject(face);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  DrawText(hdc, w->title.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (w->buttonPressed) InvertRect(hdc, &r);
}

void drawItem(HWND hWnd, HDC hdc, UINT action) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return;
  if (!ownerDrawn(w)) {
    drawPlain(w, hdc);
    return;
  }
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = w->id;
  dis.itemAction = action;
  dis.itemState = (w->buttonPressed ? ODS_SELECTED : 0) | (GetFocus() == hWnd ? ODS_FOCUS : 0) |
                  (w->enabled ? 0 : ODS_DISABLED);
  dis.hwndItem = hWnd;
  dis.hDC = hdc;
  GetClientRect(hWnd, &dis.rcItem);
  SendMessage(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&dis));
}

// Draws outside a paint, through a window context.
void redraw(HWND hWnd, UINT action) {
  HDC hdc = GetDC(hWnd);
  if (hdc == 0) return;
  drawItem(hWnd, hdc, action);
  ReleaseDC(hWnd, hdc);
}

void setPressed(HWND hWnd, bool pressed) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || w->buttonPressed == pressed) return;
  w->buttonPressed = pressed;
  if (ownerDrawn(w)) redraw(hWnd, ODA_SELECT);
  else InvalidateRect(hWnd, nullptr, FALSE);
}

// Whether a mouse message's client point (lParam) lies on the button.
bool pointerOver(HWND hWnd, LPARAM lParam) {
  RECT r;
  GetClientRect(hWnd, &r);
  const auto x = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  const auto y = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void clicked(HWND hWnd) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr || w->parent == 0) return;
  SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id), MAKELPARAM(hWnd, kBnClicked));
}

}   // namespace

LRESULT platform_button_proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PlatformWindow* w = platform_window(hWnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hWnd, &ps);
      if (hdc != 0) drawItem(hWnd, hdc, ODA_DRAWENTIRE);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hWnd);
      w->buttonTracking = true;
      setPressed(hWnd, true);
      return 0;
    case WM_MOUSEMOVE:
      // While the left button is held the button shows itself pressed only
      // with the pointer over it.
      if (w->buttonTracking && !w->buttonSpaceDown) setPressed(hWnd, pointerOver(hWnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!w->buttonTracking) return 0;
      w->buttonTracking = false;
      if (w->buttonSpaceDown) return 0;
      const bool wasPressed = w->buttonPressed;
      setPressed(hWnd, false);
      if (wasPressed && pointerOver(hWnd, lParam)) clicked(hWnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && !w->buttonPressed) {
        w->buttonSpaceDown = true;
        setPressed(hWnd, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && w->buttonSpaceDown) {
        w->buttonSpaceDown = false;
        setPressed(hWnd, false);
        clicked(hWnd);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (ownerDrawn(w) && IsWindowVisible(hWnd)) redraw(hWnd, ODA_FOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(hWnd, nullptr, FALSE); return 0;
    case WM_ERASEBKGND:
      // Owner-drawn too, the item is erased with the class background
      // first: the owner's shape need not cover it (a rounded key leaves
      // its corners), and what it leaves must be the background, not what
      // the surface held, such as the picture of a larger key that a
      // resize kept at the top left.
      return DefWindowProc(hWnd, msg, wParam, lParam);
    default: return DefWindowProc(hWnd, msg, wParam, lParam);
  }
}
