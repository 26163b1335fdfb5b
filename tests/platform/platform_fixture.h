// A fresh platform for every test, a window class whose procedure a test
// can steer, and helpers to paint and to read the messages delivered.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "platform/platform.h"
#include "platform/testing/testing.h"

namespace tlrx_test {

// What the test window's procedure does; unset handlers fall through to
// DefWindowProc (WM_PAINT runs `paint` between BeginPaint and EndPaint).
struct TestHandlers {
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool* handled)> any;
  std::function<void(HDC, const PAINTSTRUCT&)> paint;
};
TestHandlers& Handlers();

inline constexpr const char* kTestClass = "TestWindow";

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A shown top-level window of the test class with this client size, its
  // start-up messages already handled.
  HWND MakeWindow(int width = 200, int height = 120);
  // Invalidates the whole client area (erasing or not), has `draw` run
  // inside the paint and pumps.
  void Paint(HWND hWnd, const std::function<void(HDC)>& draw, bool erase = false);
};

// Fills the box (client pixels, right and bottom left out) with a colour.
void FillBox(HDC hdc, int left, int top, int right, int bottom, COLORREF color);

// Message numbers only, for comparison with a table.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  bool operator==(const Seen&) const = default;
};
// The recorded messages whose number is in `keep`, in order.
std::vector<Seen> Only(const std::vector<Delivered>& all, const std::vector<UINT>& keep);

}   // namespace tlrx_test

namespace tlrx_test {
inline void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{hwnd " << s.hwnd << ", msg 0x" << std::hex << s.message << ", wParam 0x" << s.wParam
      << std::dec << "}";
}
}   // namespace tlrx_test
