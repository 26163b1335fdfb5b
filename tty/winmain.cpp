// The program's entry: the window class, the main window and the message
// loop with the accelerators applied to every message.
#include "platform/entry.h"
#include "platform/platform.h"
#include "platform/resource_types.h"
#include "resources/resource_ids.h"
#include "tty/dialogs.h"
#include "tty/tty.h"

char gszTTYClass[12] = "TTYWndClass";
char gszAppName[18] = "Brenmark Tellurix";
HACCEL ghAccel = 0;

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* lpszCmdLine, int nCmdShow) {
  (void)lpszCmdLine;   // the command line is not used
  if (!hPrevInstance && !InitApplication(hInstance)) {
    return 0;
  }
  const HWND hTTYWnd = InitInstance(hInstance, nCmdShow);
  if (!hTTYWnd) {
    return 0;
  }
  MSG msg{};
  while (GetMessage(&msg, 0, 0, 0)) {
    // Accelerators go to the main window whichever window has the focus.
    if (!TranslateAccelerator(hTTYWnd, ghAccel, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

BOOL InitApplication(HINSTANCE hInstance) {
  RegisterTellurixResources();   // the class icon and menu come from the tables
  WNDCLASS wc{};
  wc.style = 0;
  wc.lpfnWndProc = TTYWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = TTY_CLASS_EXTRA;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDI_TTYICON));
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = MAKEINTRESOURCE(IDM_MAINMENU);
  wc.lpszClassName = gszTTYClass;
  return RegisterClass(&wc) != 0;
}

HWND InitInstance(HINSTANCE hInstance, int nCmdShow) {
  ghInst = hInstance;
  // The resource tables must be in place before the accelerators are
  // loaded and before the window takes its class menu.
  RegisterTellurixResources();
  ghAccel = LoadAccelerators(hInstance, MAKEINTRESOURCE(IDA_MAINACCEL));

  // The whole of start-up runs inside CreateWindow, under WM_CREATE.
  const HWND hTTYWnd = CreateWindow(gszTTYClass, gszAppName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, hInstance,
                                    nullptr);
  if (!hTTYWnd) {
    return 0;
  }
  ShowWindow(hTTYWnd, nCmdShow);
  UpdateWindow(hTTYWnd);
  return hTTYWnd;
}
