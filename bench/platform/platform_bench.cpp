// Platform speed: messages posted and dispatched per second, and one paint
// of a 1920 x 1080 surface with a few hundred lines, fills and texts (to
// compare with a 16.7 ms frame at 60 frames per second).
#include <benchmark/benchmark.h>

#include "platform/platform.h"
#include "platform/testing/testing.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLines = 300;
constexpr int kFills = 200;
constexpr int kTexts = 200;
constexpr int kBatch = 1000;   // messages posted before they are taken

// Counts the WM_USER messages that reached BenchProc; it runs on across benchmark runs and is not
// reset.
int g_handled = 0;

// Positions come from the index times a stride, modulo the surface size, so every paint draws the
// same scene.
void DrawScene(HDC hdc) {
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
  for (int i = 0; i < kLines; ++i) {
    // Every fourth line takes the wide pen; old stays 0 for the others, so only a real swap is
    // undone.
    HGDIOBJ old = i % 4 == 0 ? SelectObject(hdc, wide) : 0;
    MoveTo(hdc, (i * 37) % kWidth, (i * 53) % kHeight);
    LineTo(hdc, (i * 91 + 400) % kWidth, (i * 29 + 300) % kHeight);
    if (old) SelectObject(hdc, old);
  }
  DeleteObject(wide);
  for (int i = 0; i < kFills; ++i) {
    // The 200 and 100 margins exceed the largest fill, 189 by 99, so every rectangle stays on the
    // surface: 1719 + 189 = 1908.
    RECT r{static_cast<std::int16_t>((i * 61) % (kWidth - 200)),
           static_cast<std::int16_t>((i * 43) % (kHeight - 100)), 0, 0};
    r.right = static_cast<std::int16_t>(r.left + 40 + i % 150);
    r.bottom = static_cast<std::int16_t>(r.top + 20 + i % 80);
    if (i % 3 == 0) InvertRect(hdc, &r);
    else FillRect(hdc, &r, GetStockObject(i % 2 ? BLACK_BRUSH : WHITE_BRUSH));
  }
  HFONT font = CreateFont(-24, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_ROMAN,
                          "Times New Roman");
  HGDIOBJ oldFont = SelectObject(hdc, font);
  // With TA_UPDATECP, TextOut starts at the current position and ignores its 0, 0, so MoveTo
  // places each text.
  SetTextAlign(hdc, TA_BOTTOM | TA_LEFT | TA_UPDATECP);
  for (int i = 0; i < kTexts; ++i) {
    MoveTo(hdc, (i * 97) % (kWidth - 300), 30 + (i * 71) % (kHeight - 30));
    TextOut(hdc, 0, 0, "REC 00:12:34:05", 15);
  }
  // The font must be out of the context before it is deleted.
  SelectObject(hdc, oldFont);
  DeleteObject(font);
}

LRESULT BenchProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    ++g_handled;
    return 0;
  }
  // BeginPaint validates the window; without it WM_PAINT would keep coming.
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    DrawScene(hdc);
    EndPaint(hWnd, &ps);
    return 0;
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

HWND MakeWindow() {
  tlrx_test::ResetPlatform();
  WNDCLASS wc{};
  wc.lpfnWndProc = BenchProc;
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "BenchWindow";
  RegisterClass(&wc);
  HWND h = CreateWindow("BenchWindow", "bench", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, 0, 0, 1,
                        nullptr);
  ShowWindow(h, SW_SHOWNORMAL);
  tlrx_test::ResizeClient(h, kWidth, kHeight);
  tlrx_test::PumpMessages();
  return h;
}

void BM_PostAndDispatch(benchmark::State& state) {
  HWND h = MakeWindow();
  MSG msg;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) PostMessage(h, WM_USER, 0, i);
    // GetMessage blocks on an empty queue, so this takes no more messages than were posted.
    for (int i = 0; i < kBatch; ++i) {
      GetMessage(&msg, 0, 0, 0);
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  benchmark::DoNotOptimize(g_handled);
}
BENCHMARK(BM_PostAndDispatch);

void BM_PaintFullHd(benchmark::State& state) {
  HWND h = MakeWindow();
  for (auto _ : state) {
    // The argument is the erase flag: 1 adds the background fill to the paint. UpdateWindow paints
    // only an invalid window, and does so before it returns.
    InvalidateRect(h, nullptr, state.range(0) != 0);
    UpdateWindow(h);
  }
  // Divided by the elapsed time: 8.35 ms a paint gives 2, and above 1 a paint fits the frame.
  state.counters["paints_per_16.7ms_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 0.0167, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintFullHd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}   // namespace
