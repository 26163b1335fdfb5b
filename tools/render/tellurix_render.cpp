// tellurix-render: draws what a host sends, headless, into a PNG.
//
//   tellurix-render [--size WxH] [--panel] INPUT OUT.png
//
// INPUT is a capture (its host side is taken) or a plain file of element
// lines. All of it goes through the program's own line collection, element
// decoder and renderer on an offscreen window of the given client size,
// painted after every block as the program paints after every read; the
// window's picture after the whole input is written as OUT.png.
//
// Exit status: 0 the picture was written and every line decoded; 1 bad
// input (the input cannot be read, is a malformed capture or has a first
// line starting with "#" that is no capture header: no picture; or some
// lines did not decode, or the capture's last record was cut short: they
// were reported as INPUT:LINE and skipped, and the picture was written);
// 2 bad arguments; 3 the picture cannot be written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "input/input_file.h"
#include "platform/capture_format.h"
#include "platform/entry.h"
#include "platform/escaped.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "tools/render/render_input.h"
#include "tty/tty.h"
#include "windraw/lamps.h"
#include "windraw/panel.h"
#include "windraw/panel_state.h"
#include "windraw/primitives.h"
#include "windraw/screen.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitBadArguments = 2;
constexpr int kExitCannotWrite = 3;

constexpr int kDefaultWidth = 640;   // twice the LCD, with its margin inside
constexpr int kDefaultHeight = 480;
constexpr int kMaxSide = 8192;   // pixels; a surface of at most 256 MB
constexpr char kClassName[] = "TellurixRender";

const char kUsage[] =
    "Usage: tellurix-render [--size WxH] [--panel] INPUT OUT.png\n"
    "Draws what a host sends, as Tellurix would show it, into a PNG file.\n"
    "\n"
    "  INPUT         a capture (tellurix --capture; its host side is drawn) or\n"
    "                a plain file of element lines\n"
    "  OUT.png       the picture after the whole input\n"
    "  --size WxH    the window's client size in pixels (default 640x480)\n"
    "  --panel       with the panel of buttons, its flashing lamps lit\n"
    "  --help        this text\n"
    "\n"
    "Exit status: 0 written, every line decoded; 1 bad input (lines that do\n"
    "not decode, and a capture's last record cut short, are reported as\n"
    "INPUT:LINE and skipped, the picture is still written); 2 bad arguments;\n"
    "3 the picture cannot be written.\n";

struct Options {
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  bool panel = false;
  std::string input;
  std::string output;
};

Options g_opt;
int g_status = kExitOk;

// One side of WxH: decimal digits only (no sign, space or base prefix),
// 1 to kMaxSide; the text after it in *end.
bool parseSide(const char* s, const char** end, int* side) {
  long v = 0;
  const char* p = s;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > kMaxSide) return false;
  }
  if (p == s || v < 1) return false;
  *end = p;
  *side = static_cast<int>(v);
  return true;
}

bool parseSize(const char* s, int* w, int* h) {
  const char* p = nullptr;
  int a = 0;
  int b = 0;
  if (!parseSide(s, &p, &a) || *p != 'x') return false;
  if (!parseSide(p + 1, &p, &b) || *p != '\0') return false;
  *w = a;
  *h = b;
  return true;
}

// 0 to run, kExitOk after --help, kExitBadArguments. Every argument is
// read first, so a mistake anywhere is found even after --help.
int parseArgs(int argc, char** argv, Options* opt, bool* help) {
  std::vector<std::string> files;
  bool asked = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      asked = true;
    } else if (a == "--panel") {
      opt->panel = true;
    } else if (a == "--size" || a.rfind("--size=", 0) == 0) {
      const char* v = a == "--size" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 7;
      if (v == nullptr || !parseSize(v, &opt->width, &opt->height)) {
        std::fprintf(stderr,
                     "tellurix-render: --size needs WxH, two decimal numbers from 1 to %d "
                     "joined by a small x\n%s",
                     kMaxSide, kUsage);
        return kExitBadArguments;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "tellurix-render: unknown option %s\n%s", platform_escaped(a).c_str(),
                   kUsage);
      return kExitBadArguments;
    } else {
      files.push_back(a);
    }
  }
  if (asked) {
    *help = true;
    return kExitOk;
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "tellurix-render: needs INPUT and OUT.png\n%s", kUsage);
    return kExitBadArguments;
  }
  // An empty name would reach the file layer as no file at all.
  for (const char* what : {"INPUT", "OUT.png"}) {
    const std::string& name = what[0] == 'I' ? files[0] : files[1];
    if (name.empty()) {
      std::fprintf(stderr, "tellurix-render: %s is an empty name; give a file name\n%s", what,
                   kUsage);
      return kExitBadArguments;
    }
  }
  opt->input = files[0];
  opt->output = files[1];
  return 0;
}

// The main window's paint, without the window: the replay of what is new;
// and the panel's buttons drawn as the main window draws them.
LRESULT renderWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM)
    return drawWinButton(hWnd, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  if (msg != WM_PAINT) return DefWindowProc(hWnd, msg, wParam, lParam);
  PAINTSTRUCT ps{};
  myDC = BeginPaint(hWnd, &ps);
  if (myDC != 0) {
    SetTextColor(myDC, RGB(0, 0, 0));
    SetBkColor(myDC, GetSysColor(COLOR_WINDOW));
    myWindow = hWnd;
    resume_host_drawing();
    readInputFile();
    keep_host_drawing();
    EndPaint(hWnd, &ps);
  }
  myDC = 0;
  return 0;
}

// A top-level window whose client is exactly width x height.
HWND makeWindow(HINSTANCE instance, int width, int height) {
  WNDCLASS wc{};
  wc.lpfnWndProc = renderWndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClassName;
  if (!RegisterClass(&wc)) return 0;
  const HWND h = CreateWindow(kClassName, "tellurix-render", WS_OVERLAPPEDWINDOW, 0, 0, width,
                              height, 0, 0, instance, nullptr);
  if (h == 0) return 0;
  RECT client{};
  GetClientRect(h, &client);
  if (client.right != width || client.bottom != height) {
    MoveWindow(h, 0, 0, 2 * width - client.right, 2 * height - client.bottom, FALSE);
  }
  ShowWindow(h, SW_SHOWNORMAL);
  return h;
}

void pump() {
  MSG msg{};
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

int renderMain(HINSTANCE instance, HINSTANCE, const char*, int) {
  // INPUT or OUT may be a FIFO whose open waits for its other end; a
  // signal must end the tool there too.
  PlatformEndAtOnceOnSignals();
  std::string text;
  std::string error;
  std::string cutShort;   // a capture's last record without its line end
  std::vector<demo::Block> blocks;
  if (!platform_capture::ReadWholeFile(g_opt.input, &text, &error) ||
      !demo::ReadInput(text, g_opt.input, &blocks, &error, &cutShort)) {
    std::fprintf(stderr, "%s\n", platform_escaped(error).c_str());
    return kExitBadInput;
  }
  if (!cutShort.empty()) std::fprintf(stderr, "%s\n", platform_escaped(cutShort).c_str());

  const HWND h = makeWindow(instance, g_opt.width, g_opt.height);
  if (h == 0) {
    std::fprintf(stderr, "tellurix-render: no window of %dx%d\n", g_opt.width, g_opt.height);
    return kExitCannotWrite;
  }
  myWindow = h;
  // As start-up does it: the panel's buttons, the renderer, then the panel
  // shown or hidden.
  initWinbuttonData();
  createWinButtons(h, instance);
  showButtons = g_opt.panel ? 1 : 0;
  initWinTextLinesSound();
  updateShowButtons(h);
  pump();

  demo::Collector collector(
      [](int line) {
        std::fprintf(stderr, "%s:%d: the line does not decode; skipped\n",
                     platform_escaped(g_opt.input).c_str(), line);
      },
      [h] {
        InvalidateRect(h, &lcdBoarderRect, FALSE);
        UpdateWindow(h);
      });
  for (const demo::Block& b : blocks) collector.Feed(b);
  // Flashing lamps are drawn in their lit phase.
  if (flash_state == 0) flashLamps(h);
  pump();

  RECT all{};
  GetClientRect(h, &all);
  if (!SavePicture(h, all, g_opt.output, &error)) {
    std::fprintf(stderr, "tellurix-render: %s\n", platform_escaped(error).c_str());
    return kExitCannotWrite;
  }
  return collector.Skipped() > 0 || !cutShort.empty() ? kExitBadInput : kExitOk;
}

}   // namespace

int main(int argc, char** argv) {
  bool help = false;
  const int parsed = parseArgs(argc, argv, &g_opt, &help);
  if (help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (parsed != 0) return parsed;
  // Headless whatever the desktop: the picture is the same everywhere.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  g_status = PlatformRun(qtArgc, qtArgv, renderMain);
  return g_status;
}
