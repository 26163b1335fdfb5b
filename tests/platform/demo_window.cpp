// A small window on the platform, to look at on a real display: lines,
// fills, an inversion, shapes, text in the two faces and two owner-drawn
// buttons. With TLRX_DEMO_SECONDS set it closes itself after that long.
#include <cstdlib>

#include "platform/entry.h"
#include "platform/platform.h"

namespace {

// The window repaints its whole picture on WM_PAINT, while its two child buttons ask it to draw
// them through WM_DRAWITEM. WinMain stores the button handles before showing the window, because
// DrawButton tells the two apart by handle. The close timer destroys the window, and WM_DESTROY
// then ends the message loop.
constexpr UINT kCloseTimer = 1;
constexpr UINT kMsPerSecond = 1000;
HWND g_buttons[2];

void DrawPicture(HDC hdc) {
  for (int i = 0; i < 10; ++i) {
    // Starts are 6 pixels apart and ends 12, so the lines fan out: the last runs from (10, 64) to
    // (150, 118).
    MoveTo(hdc, 10, 10 + i * 6);
    LineTo(hdc, 150, 10 + i * 12);
  }
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(hdc, wide);
  MoveTo(hdc, 10, 150);
  LineTo(hdc, 150, 130);
  // A pen must not be deleted while it is selected, so the old one goes back first.
  SelectObject(hdc, oldPen);
  DeleteObject(wide);
  RECT fill{170, 10, 250, 60};
  FillRect(hdc, &fill, GetStockObject(BLACK_BRUSH));
  RECT inv{200, 30, 290, 90};
  // This overlaps the black fill from (200, 30) to (250, 60), where black turns white; it has to
  // follow the fill to show that.
  InvertRect(hdc, &inv);
  SelectObject(hdc, GetStockObject(LTGRAY_BRUSH));
  Ellipse(hdc, 170, 100, 250, 160);
  RoundRect(hdc, 260, 100, 330, 160, 35, 30);
  // White is a DC's default brush, so this puts it back without a saved handle.
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));

  HFONT serif = CreateFont(-24, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_ROMAN,
                           "Times New Roman");
  HFONT mono = CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_MODERN,
                          "Courier New");
  HGDIOBJ oldFont = SelectObject(hdc, serif);
  // With TA_UPDATECP, TextOut ignores its coordinates, starts at the current position and moves it
  // past the text. The second string therefore continues after the first, in the other font, with
  // both bottoms at y = 200.
  SetTextAlign(hdc, TA_BOTTOM | TA_LEFT | TA_UPDATECP);
  MoveTo(hdc, 10, 200);
  TextOut(hdc, 0, 0, "Brenmark ", 9);
  SelectObject(hdc, mono);
  TextOut(hdc, 0, 0, "Tellurix 0123", 13);
  SetTextAlign(hdc, TA_TOP | TA_LEFT);
  SelectObject(hdc, oldFont);
  DeleteObject(serif);
  DeleteObject(mono);
}

void DrawButton(const DRAWITEMSTRUCT* dis) {
  // Created for either button, though only the first uses it, so the delete at the end needs no
  // condition.
  HBRUSH lit = CreateSolidBrush(RGB(255, 0, 0));
  const bool first = dis->hwndItem == g_buttons[0];
  HGDIOBJ old = SelectObject(dis->hDC, first ? lit : GetStockObject(LTGRAY_BRUSH));
  RECT r = dis->rcItem;
  if (first) Rectangle(dis->hDC, r.left, r.top, r.right, r.bottom);
  else RoundRect(dis->hDC, r.left, r.top, r.right, r.bottom, r.right / 2, r.bottom / 2);
  SetBkMode(dis->hDC, TRANSPARENT);
  // DT_VCENTER works only with DT_SINGLELINE, so the two-line label is centred across only.
  DrawText(dis->hDC, first ? "Auto\rPlay" : "STOP", -1, &r,
           first ? DT_CENTER | DT_WORDBREAK : DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dis->hDC, old);
  DeleteObject(lit);
}

LRESULT DemoProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hWnd, &ps);
      DrawPicture(hdc);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Inverting twice restores the pixels, so a press and its release need no redraw; other
      // actions draw the whole button.
      if (dis->itemAction == ODA_SELECT) InvertRect(dis->hDC, &dis->rcItem);
      else DrawButton(dis);
      return 1;
    }
    case WM_TIMER:
      // Destroying the window takes its child buttons with it.
      if (wParam == kCloseTimer) DestroyWindow(hWnd);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(hWnd, msg, wParam, lParam);
  }
}

}   // namespace

int WinMain(HINSTANCE instance, HINSTANCE, const char*, int cmdShow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DemoProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "DemoWindow";
  if (!RegisterClass(&wc)) return 0;
  HWND h = CreateWindow("DemoWindow", "Platform demo", WS_OVERLAPPEDWINDOW, 40, 40, 480, 280, 0, 0,
                        instance, nullptr);
  if (h == 0) return 0;
  // BS_OWNERDRAW is what sends WM_DRAWITEM to the parent.
  g_buttons[0] = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 350, 20, 80, 50,
                              h, 0, instance, nullptr);
  g_buttons[1] = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 350, 90, 80, 40,
                              h, 0, instance, nullptr);
  if (const char* s = std::getenv("TLRX_DEMO_SECONDS")) {
    SetTimer(h, kCloseTimer, static_cast<UINT>(std::atoi(s)) * kMsPerSecond, nullptr);
  }
  ShowWindow(h, cmdShow);
  UpdateWindow(h);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int main(int argc, char** argv) { return PlatformRun(argc, argv, WinMain); }
