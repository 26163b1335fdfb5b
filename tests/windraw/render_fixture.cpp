// The renderer's test window and surface helpers.
#include "tests/windraw/render_fixture.h"

#include <cstdio>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tty/tty.h"
#include "windraw/panel_state.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

namespace windraw_test {
namespace {

// Runs a test's drawing code inside a real WM_PAINT and reads the result back as a picture. Paint
// stores the body in g_body and forces a paint; TestWndProc then opens the context, publishes it
// in myDC, covers the client in grey if asked and calls the body. SetUp must have made the window
// and reset the renderer's globals before that, and Shot and the measuring helpers work on the
// surface once the paint is over.
constexpr char kClassName[] = "RenderTestWnd";
std::function<void()> g_body;
bool g_prefill = true;

LRESULT TestWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hWnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hWnd, &ps);
  // Drawing code finds its context here, so it can run only until myDC is cleared below.
  myDC = hdc;
  if (g_prefill) {
    RECT client;
    GetClientRect(hWnd, &client);
    HBRUSH grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    FillRect(hdc, &client, grey);
    DeleteObject(grey);
  }
  // What the main window's paint sets before it replays.
  SetTextColor(hdc, RGB(0, 0, 0));
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  // This call and keep_host_drawing bracket the body so that the current position carries over to
  // the next paint, as continued text needs.
  resume_host_drawing();
  // Paints that do not come from Paint, such as one after a resize, find no body.
  if (g_body) g_body();
  keep_host_drawing();
  myDC = 0;
  EndPaint(hWnd, &ps);
  return 0;
}

}   // namespace

Image Image::copy(int x, int y, int w, int h) const {
  Image part(w, h);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      // Window pixels are 0x00RRGGBB, so the outside value cannot be mistaken for a colour.
      const unsigned p = pixel(x + col, y + row);
      part.set(col, row, p == 0xFFFFFFFFu ? 0 : p);
    }
  return part;
}

// The mask turns the outside value into kWhite, so a white result means something only for a point
// inside the picture.
unsigned Pixel(const Image& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

// Extremes are inclusive during the scan and half-open on return: a lone match at (3, 4) gives {3,
// 4, 4, 5}.
RECT BoundsOf(const Image& img, unsigned colour, bool equal) {
  int left = img.width(), top = img.height(), right = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if ((img.pixel(x, y) == colour) != equal) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return RECT{0, 0, 0, 0};
  return RECT{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
              static_cast<std::int16_t>(right + 1), static_cast<std::int16_t>(bottom + 1)};
}

long CountOf(const Image& img, unsigned colour) {
  long n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == colour;
  return n;
}

std::string Str(const RECT& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%d, %d, %d, %d)", r.left, r.top, r.right, r.bottom);
  return buf;
}

void RenderTest::SetUp() {
  tlrx_test::ResetPlatform();
  // The reset destroyed every object, the panel fonts with them.
  myBigButtonsHfont = 0;
  mySmallButtonsHfont = 0;
  WNDCLASS wc = {};
  wc.lpfnWndProc = TestWndProc;
  wc.hbrBackground = GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = kClassName;
  RegisterClass(&wc);   // a second registration after a reset may fail: harmless
  hwnd_ = CreateWindow(kClassName, "render test", WS_OVERLAPPEDWINDOW, 0, 0, 700, 560, 0, 0, 0,
                       nullptr);
  ASSERT_NE(hwnd_, 0);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  myWindow = hwnd_;
  display_mode = 0;
  init_bundles();
  lcdClipRect = RECT{0, 0, 0, 0};
  oldLcdClipRect = RECT{0, 0, 0, 0};
  // Keeps a position left by an earlier test from being resumed in this one.
  forget_host_drawing();
  Resize(650, 490);
  tlrx_test::PumpMessages();
}

void RenderTest::TearDown() {
  g_body = nullptr;
  myDC = 0;
  myWindow = 0;
  showButtons = 0;
  DeleteObject(myBigButtonsHfont);
  DeleteObject(mySmallButtonsHfont);
  myBigButtonsHfont = 0;
  mySmallButtonsHfont = 0;
  // TearDown also runs when SetUp stopped at its assertion, with hwnd_ still 0.
  if (hwnd_ != 0) DestroyWindow(hwnd_);
}

void RenderTest::Resize(int width, int height, bool panel) {
  tlrx_test::ResizeClient(hwnd_, width, height);
  tlrx_test::PumpMessages();
  // setScaleing takes no arguments, so the client size and showButtons must be in place before it.
  showButtons = panel ? 1 : 0;
  setScaleing();
}

void RenderTest::Paint(const std::function<void()>& body, bool prefill) {
  tlrx_test::PumpMessages();
  g_body = body;
  g_prefill = prefill;
  // FALSE means no background erase: with prefill false the previous picture must stay under the
  // new drawing.
  InvalidateRect(hwnd_, nullptr, FALSE);
  // Paints before returning, so g_body can be cleared next and the body's references are still
  // alive.
  UpdateWindow(hwnd_);
  g_body = nullptr;
}

Image RenderTest::Shot() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  Image img(client.right - client.left, client.bottom - client.top);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.set(x, y, tlrx_test::PixelAt(hwnd_, x, y));
  return img;
}

}   // namespace windraw_test
