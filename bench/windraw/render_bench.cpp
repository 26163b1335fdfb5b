// How long the renderer takes to paint at 1920 x 1080: a full rebuild of a
// display list of typical records (rewound to its clear and replayed), of
// 10,000 bytes (also at 3840 x 2160) and of a whole 1 MiB list (what a
// resize waits for at most),
// and the incremental paint of one new polyline, as shares of a 16.7 ms
// frame. The single-primitive cases show where the time goes; the last
// case times a resize of the surface alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "cgiout/cgi_encode.h"
#include "input/input_file.h"
#include "platform/platform.h"
#include "platform/testing/testing.h"
#include "tty/tty.h"
#include "windraw/panel_state.h"
#include "windraw/screen.h"

namespace {

constexpr double kFrameSeconds = 0.0167;   // one frame at 60 Hz
constexpr int kClientWidth = 1920;
constexpr int kClientHeight = 1080;
constexpr std::uint32_t kListBytes =
    10000 - 100;   // a list of 10,000 bytes, less room for the clear's mark
// The whole display list, less a record's room so no record is lost.
constexpr std::uint32_t kFullListBytes = INPUT_RING_SIZE - INPUT_REPLAY_SIZE;

HWND g_window = 0;
void (*g_body)() = nullptr;   // instead of the replay, when set

LRESULT BenchWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(hWnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  myDC = BeginPaint(hWnd, &ps);
  SetTextColor(myDC, RGB(0, 0, 0));
  SetBkColor(myDC, GetSysColor(COLOR_WINDOW));
  if (g_body != nullptr) {
    g_body();
  } else {
    readInputFile();
  }
  myDC = 0;
  EndPaint(hWnd, &ps);
  return 0;
}

// One element record, built as the host would send it.
struct Record {
  std::vector<unsigned char> bytes;
  explicit Record(std::initializer_list<unsigned char> op) : bytes(op) {}
  Record& Int(int v) {
    unsigned char buf[8];
    const int n = cgi_add_int(buf, 0, static_cast<std::int16_t>(v));
    bytes.insert(bytes.end(), buf, buf + n);
    return *this;
  }
  Record& Point(int h, int v) { return Int(h).Int(v); }
  Record& Text(const char* s) {
    bytes.push_back(CGI_SOS);
    bytes.insert(bytes.end(), s, s + std::strlen(s));
    bytes.push_back(CGI_ST);
    return *this;
  }
  std::size_t Append() {
    bytes.push_back(0);
    inputFileAppend(bytes.data());
    return bytes.size();
  }
};

int Below(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// Shapes as a host's screens have them: frames, meters and pointers of a
// few tens of LCD units, boxes for bars and buttons, highlighted rows.
// With large set, the same mix with every shape spread over the whole LCD
// (the worst case for the area elements).
Record Polyline(std::mt19937& rng, bool large = false) {
  Record r({0x20});
  const int points = 2 + Below(rng, 7);
  int h = Below(rng, 321), v = Below(rng, 241);
  for (int i = 0; i < points; ++i) {
    r.Point(h, v);
    h = large ? Below(rng, 321) : std::clamp(h + Below(rng, 81) - 40, 0, 320);
    v = large ? Below(rng, 241) : std::clamp(v + Below(rng, 81) - 40, 0, 240);
  }
  return r;
}

Record Area(std::initializer_list<unsigned char> op, std::mt19937& rng, int max_w, int max_h,
            bool large) {
  if (large)
    return Record(op)
        .Point(Below(rng, 300), Below(rng, 220))
        .Point(Below(rng, 321), Below(rng, 241));
  const int h = Below(rng, 320 - max_w), v = Below(rng, 240 - max_h);
  return Record(op).Point(h, v).Point(h + 2 + Below(rng, max_w - 2), v + 2 + Below(rng, max_h - 2));
}

// A clear, then what a host's screens hold: polylines (most of it), labels,
// filled and inverted boxes, bundle changes and lamps.
void BuildDisplayList(bool large = false, std::uint32_t listBytes = kListBytes) {
  resetInputFile();   // the clear at position 0
  std::mt19937 rng(1234);
  static const char* const kLabels[] = {"TRACK 1",    "00:01:23:15",  "Auto Play", "REC",
                                        "Glide Back", "Level -12 dB", "Menu",      "Locate 4"};
  std::uint32_t used = 3;
  Record({0x32, 0x2A}).Int(1).Int(0).Int(1).Int(1).Append();   // line bundle 1: width 1, ink
  while (used < listBytes - 64) {
    std::size_t n = 0;
    switch (rng() % 10) {
      case 0:
        n = Record({0x23})
                .Point(Below(rng, 300), Below(rng, 230))
                .Text(kLabels[rng() % 8])
                .Append();
        break;
      case 1: n = Area({0x26}, rng, 60, 20, large).Append(); break;          // fill
      case 2: n = Area({0x3A, 0x37}, rng, 100, 16, large).Append(); break;   // invert
      case 3: n = Record({0x35, 0x20}).Int(Below(rng, 2)).Append(); break;   // line index
      case 4:
        n = Record({0x37, 0x20}).Int(1 + Below(rng, 2)).Int(Below(rng, 23)).Append();
        break;                                                   // lamp
      case 5: n = Record({0x36, 0x20}).Int(0).Append(); break;   // fill index
      default: n = Polyline(rng, large).Append();
    }
    used += static_cast<std::uint32_t>(n);
  }
}

void SetUpWindow() {
  if (g_window != 0) return;
  WNDCLASS wc = {};
  wc.lpfnWndProc = BenchWndProc;
  wc.hbrBackground = GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "RenderBenchWnd";
  RegisterClass(&wc);
  g_window = CreateWindow("RenderBenchWnd", "bench", WS_OVERLAPPEDWINDOW, 0, 0, kClientWidth,
                          kClientHeight, 0, 0, 0, nullptr);
  ShowWindow(g_window, SW_SHOWNORMAL);
  tlrx_test::ResizeClient(g_window, kClientWidth, kClientHeight);
  tlrx_test::PumpMessages();
  myWindow = g_window;
  showButtons = 0;
  initWinTextLinesSound();
}

void Repaint() {
  InvalidateRect(g_window, &lcdBoarderRect, FALSE);
  UpdateWindow(g_window);
}

void ReportFrameShare(benchmark::State& state) {
  state.counters["frame_share"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrameSeconds,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Replays the whole display list once per iteration, after a first paint.
void RebuildRepeatedly(benchmark::State& state) {
  Repaint();
  for (auto _ : state) {
    rewindInputFile();
    Repaint();
  }
  state.counters["bytes"] = static_cast<double>(fposwrite);
  ReportFrameShare(state);
}

void BM_FullRebuild(benchmark::State& state) {
  SetUpWindow();
  BuildDisplayList();
  RebuildRepeatedly(state);
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same list at another window size (3840 x 2160: a 4K screen, four
// times the pixels), the window put back to 1920 x 1080 after.
void SetClientSize(int width, int height) {
  tlrx_test::ResizeClient(g_window, width, height);
  tlrx_test::PumpMessages();
  setScaleing();
}

void BM_FullRebuildAt(benchmark::State& state) {
  SetUpWindow();
  SetClientSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  BuildDisplayList();
  RebuildRepeatedly(state);
  SetClientSize(kClientWidth, kClientHeight);
}
BENCHMARK(BM_FullRebuildAt)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

// A full 1 MiB display list since the last clear, replayed whole: the
// longest a resize or a focus change can make the program paint.
void BM_FullRebuildWholeList(benchmark::State& state) {
  SetUpWindow();
  BuildDisplayList(false, kFullListBytes);
  RebuildRepeatedly(state);
}
BENCHMARK(BM_FullRebuildWholeList)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every shape spread over the whole LCD: the fills and inversions cover
// large parts of the 1920 x 1080 surface.
void BM_FullRebuildLargeShapes(benchmark::State& state) {
  SetUpWindow();
  BuildDisplayList(true);
  RebuildRepeatedly(state);
}
BENCHMARK(BM_FullRebuildLargeShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The replay without drawing (only the clear draws): what decoding and the
// paint itself cost, the baseline for the drawing.
void BM_FullRebuildDecodeOnly(benchmark::State& state) {
  SetUpWindow();
  BuildDisplayList();
  Repaint();
  cgi_display_enable = 0;
  for (auto _ : state) {
    rewindInputFile();
    Repaint();
  }
  cgi_display_enable = 1;
  ReportFrameShare(state);
}
BENCHMARK(BM_FullRebuildDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, with the surface shown on screen afterwards, as a real paint is.
void BM_FullRebuildShown(benchmark::State& state) {
  SetUpWindow();
  BuildDisplayList();
  Repaint();
  for (auto _ : state) {
    rewindInputFile();
    Repaint();
    tlrx_test::PumpMessages();
  }
  ReportFrameShare(state);
}
BENCHMARK(BM_FullRebuildShown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IncrementalPolyline(benchmark::State& state) {
  SetUpWindow();
  BuildDisplayList();
  Repaint();
  std::mt19937 rng(99);
  for (auto _ : state) {
    Polyline(rng).Append();
    Repaint();
  }
  ReportFrameShare(state);
}
BENCHMARK(BM_IncrementalPolyline)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Where the time goes: one kind of record replayed over and over.
void BM_OneKind(benchmark::State& state) {
  SetUpWindow();
  resetInputFile();
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    switch (state.range(0)) {
      case 0: Polyline(rng).Append(); break;
      case 5: Polyline(rng).Append(); break;
      case 1: Area({0x26}, rng, 60, 20, false).Append(); break;
      case 2: Area({0x3A, 0x37}, rng, 100, 16, false).Append(); break;
      case 3:
        Record({0x23}).Point(Below(rng, 300), Below(rng, 230)).Text("00:01:23:15").Append();
        break;
      default: Record({0x35, 0x20}).Int(0).Append(); break;
    }
  }
  static const char* const kNames[] = {"polylines", "fills",          "inverts",
                                       "texts",     "index elements", "polylines, one-pixel pen"};
  state.SetLabel(kNames[state.range(0)]);
  if (state.range(0) == 5) linebun[0].width = 0;   // width 0 gives a one-pixel pen
  for (auto _ : state) {
    rewindInputFile();
    Repaint();
  }
  linebun[0].width = 1;
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_OneKind)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The steps of one text element, 200 times in one paint: making and
// releasing the font, then also measuring, then also drawing.
template <int Steps>
void TextSteps() {
  LOGFONT lf = {};
  lf.lfHeight = -21;   // the default text font at 1920 x 1080
  lf.lfPitchAndFamily = FF_ROMAN;
  std::strcpy(lf.lfFaceName, "Times New Roman");
  const RECT clip = lcdRect;
  for (int i = 0; i < 200; ++i) {
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ kept = SelectObject(myDC, font);
    if (Steps >= 2) benchmark::DoNotOptimize(GetTextExtent(myDC, "00:01:23:15", 11));
    if (Steps >= 3) {
      SetTextAlign(myDC, TA_BOTTOM | TA_LEFT | TA_UPDATECP);
      MoveTo(myDC, 100 + (i % 10) * 150, 100 + (i / 10) * 45);
      ExtTextOut(myDC, 0, 0, ETO_CLIPPED, &clip, "00:01:23:15", 11, nullptr);
    }
    SelectObject(myDC, kept);
    DeleteObject(font);
  }
}

void BM_TextSteps(benchmark::State& state) {
  SetUpWindow();
  static void (*const kBodies[])() = {TextSteps<1>, TextSteps<2>, TextSteps<3>};
  static const char* const kNames[] = {"create, select, delete font", "and measure", "and draw"};
  g_body = kBodies[state.range(0) - 1];
  state.SetLabel(kNames[state.range(0) - 1]);
  for (auto _ : state) Repaint();
  g_body = nullptr;
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_TextSteps)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A resize of the client between 1920 x 1080 and 1680 x 945 and back, its
// surface made anew with the old picture kept at its top left, without the
// paint that follows: what every step of dragging a window's edge costs
// before the rebuild.
void BM_ResizeSurface(benchmark::State& state) {
  SetUpWindow();
  BuildDisplayList();
  Repaint();
  bool small = false;
  for (auto _ : state) {
    small = !small;
    tlrx_test::ResizeClient(g_window, small ? kClientWidth * 7 / 8 : kClientWidth,
                            small ? kClientHeight * 7 / 8 : kClientHeight);
  }
  tlrx_test::ResizeClient(g_window, kClientWidth, kClientHeight);
  tlrx_test::PumpMessages();
  ReportFrameShare(state);
}
BENCHMARK(BM_ResizeSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace
