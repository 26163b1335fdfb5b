// The test window class and fixture helpers.
#include "tests/platform/platform_fixture.h"

#include <algorithm>
#include <cstdint>

namespace tlrx_test {
namespace {

// Lets a test steer one window class through a single shared set of handlers. A message goes first
// to `any`, which ends the matter only by setting its handled flag; a WM_PAINT then runs `paint`
// between BeginPaint and EndPaint, and the rest falls to DefWindowProc. SetUp must have registered
// the class before MakeWindow creates a window of it, and both SetUp and TearDown empty the
// handlers.
LRESULT TestProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TestHandlers& h = Handlers();
  if (h.any) {
    bool handled = false;
    LRESULT r = h.any(hWnd, msg, wParam, lParam, &handled);
    if (handled) return r;
  }
  if (msg == WM_PAINT && h.paint) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    h.paint(hdc, ps);
    EndPaint(hWnd, &ps);
    return 0;
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

}   // namespace

TestHandlers& Handlers() {
  static TestHandlers handlers;
  return handlers;
}

void PlatformTest::SetUp() {
  ResetPlatform();
  Handlers() = TestHandlers{};
  WNDCLASS wc{};
  wc.lpfnWndProc = TestProc;
  wc.cbWndExtra = 4;
  wc.hInstance = 1;
  // A class background given as a system colour is its index plus one, which keeps 0 free to mean
  // no brush.
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kTestClass;
  ASSERT_NE(RegisterClass(&wc), 0);
}

void PlatformTest::TearDown() {
  ResetPlatform();
  Handlers() = TestHandlers{};
}

HWND PlatformTest::MakeWindow(int width, int height) {
  HWND h = CreateWindow(kTestClass, "Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 1, nullptr);
  EXPECT_NE(h, 0);
  ShowWindow(h, SW_SHOWNORMAL);
  ResizeClient(h, width, height);
  PumpMessages();
  return h;
}

void PlatformTest::Paint(HWND hWnd, const std::function<void(HDC)>& draw, bool erase) {
  // Set just for this pump, so a WM_PAINT that comes later no longer runs draw.
  Handlers().paint = [draw](HDC hdc, const PAINTSTRUCT&) { draw(hdc); };
  InvalidateRect(hWnd, nullptr, erase ? TRUE : FALSE);
  PumpMessages();
  Handlers().paint = nullptr;
}

void FillBox(HDC hdc, int left, int top, int right, int bottom, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  // int16_t ends at 32767, so a larger coordinate would wrap in the cast.
  RECT r{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
         static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom)};
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

std::vector<Seen> Only(const std::vector<Delivered>& all, const std::vector<UINT>& keep) {
  std::vector<Seen> out;
  for (const Delivered& d : all)
    if (std::find(keep.begin(), keep.end(), d.message) != keep.end())
      out.push_back({d.hwnd, d.message, d.wParam});
  return out;
}

}   // namespace tlrx_test
