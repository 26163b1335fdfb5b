// A window with a menu, an icon and a modal dialog on the platform, to look
// at on a real display: the dialog has a group box, labels, a drop-down
// list, a line, an icon and push buttons, and paints a bitmap at (10, 10).
// The window's counter keeps ticking while the dialog is up. With
// TLRX_DEMO_SECONDS set, everything closes itself after that long.
#include <cstdlib>
#include <initializer_list>
#include <iterator>

#include "platform/entry.h"
#include "platform/platform.h"

namespace {

// Static tables describe the menu, dialog, bitmap and icon, and WinMain registers them before
// anything asks for them by id. WinMain then posts the dialog command to its own window, so
// DemoProc opens the dialog from the message loop. The two procedures share g_dialog: the dialog
// procedure sets and clears it, and the window's timers read it to count ticks or to end the
// dialog. Closing runs from WM_CLOSE through WM_DESTROY to the quit message that ends the loop.
constexpr UINT kMenuId = 1;
constexpr UINT kDialogId = 2;
constexpr UINT kBitmapId = 3;
constexpr UINT kIconId = 4;
constexpr UINT kCmdDialog = 100;
constexpr UINT kCmdExit = 101;
constexpr int kCombo = 10;
constexpr int kFirstTextId = 11;
constexpr UINT kCloseTimer = 1;
constexpr UINT kTickTimer = 2;
constexpr UINT kTickMs = 250;
constexpr UINT kMsPerSecond = 1000;

// The list is flat: the rows after MENU_POPUP belong to that popup until MENU_END, which is
// counted in the table size too.
const MENUROW kMenuRows[] = {
    {MENU_POPUP, 0, "&File", 0},     {MENU_ITEM, kCmdDialog, "&Dialog...", 0},
    {MENU_SEPARATOR, 0, nullptr, 0}, {MENU_ITEM, kCmdExit, "E&xit", 0},
    {MENU_END, 0, nullptr, 0},
};
const MENURESOURCE kMenus[] = {{kMenuId, kMenuRows, static_cast<int>(std::size(kMenuRows))}};

// Items the code has no need to address carry the id -1; the combo box needs its own because
// WM_INITDIALOG fills it by id.
const DLGITEMROW kItems[] = {
    {DLGITEM_GROUPBOX, -1, "&Options:", 40, 5, 95, 38, 0},
    {DLGITEM_TEXT, -1, "&Port:", 44, 21, 25, 10, SS_RIGHT},
    {DLGITEM_COMBOBOX, kCombo, nullptr, 72, 20, 55, 35, CBS_DROPDOWNLIST | CBS_HASSTRINGS},
    {DLGITEM_TEXT, kFirstTextId, "A picture painted by the dialog procedure,", 10, 55, 150, 10,
     SS_LEFT},
    {DLGITEM_TEXT, kFirstTextId + 1, "and an icon control:", 10, 65, 150, 10, SS_LEFT},
    {DLGITEM_FRAME, -1, nullptr, 10, 78, 180, 1, SS_BLACKRECT},
    {DLGITEM_ICON, -1, MAKEINTRESOURCE(kIconId), 90, 64, 18, 20, SS_ICON},
    {DLGITEM_DEFPUSHBUTTON, IDOK, "OK", 141, 12, 40, 14, 0},
    {DLGITEM_PUSHBUTTON, IDCANCEL, "Cancel", 141, 32, 40, 14, 0},
};
const DIALOGRESOURCE kDialogs[] = {
    {kDialogId, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 25, 20, 202, 90, "Demo Dialog",
     "Helv", 8, kItems, static_cast<int>(std::size(kItems))},
};

// 16 x 16, drawn four times bigger by rows of 4 x 4 blocks.
const char* const kRows[] = {
    "7777777777777777", "7000000000000007", "70AAAAAAAAAAAA07", "70A0000000000A07",
    "70A0EEEE0000A007", "70A0000000000A07", "70AAAAAAAAAAAA07", "7000000000000007",
    "7777777777777777", "7888888888888887", "7899998888999987", "7888888888888887",
    "7CCCCCCCCCCCCCC7", "7C000000000000C7", "7CCCCCCCCCCCCCC7", "7777777777777777",
};
const COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};
const BITMAPRESOURCE kBitmaps[] = {{kBitmapId, 16, 16, kRows, kPalette}};
const ICONRESOURCE kIcons[] = {{kIconId, kBitmapId, 16}};
// Each table is followed by its count, and an absent one is nullptr with 0. The counts are written
// by hand, so a second icon, for example, needs its 1 raised to 2.
const RESOURCETABLES kTables = {kMenus,   1, nullptr,  0, nullptr, 0,
                                kDialogs, 1, kBitmaps, 1, kIcons,  1};

HWND g_main = 0;
// Nonzero only from WM_INITDIALOG to WM_DESTROY of the dialog, so it doubles as the "dialog is up"
// flag.
HWND g_dialog = 0;
int g_ticks = 0;

BOOL DemoDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      // DemoProc is still inside DialogBoxParam while the dialog runs, so the handle has to be
      // published from here.
      g_dialog = hDlg;
      for (const char* port : {"COM1", "COM2", "COM3", "COM4"})
        SendDlgItemMessage(hDlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
      // The index counts from 0, so 1 preselects COM2.
      SendDlgItemMessage(hDlg, kCombo, CB_SETCURSEL, 1, 0);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hDlg, &ps);
      HDC mem = CreateCompatibleDC(hdc);
      HBITMAP bitmap = LoadBitmap(1, MAKEINTRESOURCE(kBitmapId));
      HGDIOBJ old = SelectObject(mem, bitmap);
      // BitBlt copies without scaling, so the picture covers 16 x 16 pixels.
      BitBlt(hdc, 10, 10, 16, 16, mem, 0, 0, SRCCOPY);
      // The bitmap must be out of the memory DC before it is deleted, and the DC goes last.
      SelectObject(mem, old);
      DeleteObject(bitmap);
      DeleteDC(mem);
      EndPaint(hDlg, &ps);
      return FALSE;
    }
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        // The button id becomes the result of DialogBoxParam, which DemoProc ignores.
        EndDialog(hDlg, wParam);
        return TRUE;
      }
      return FALSE;
    // Without this the timers would go on counting, or try to end a dialog that is gone.
    case WM_DESTROY: g_dialog = 0; return FALSE;
    default: return FALSE;
  }
}

LRESULT DemoProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hWnd, &ps);
      char text[40];
      // The returned character count is the length TextOut needs.
      const int n = wsprintf(text, "Ticks while the dialog is up: %d", g_ticks);
      TextOut(hdc, 10, 10, text, n);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_COMMAND:
      if (wParam == kCmdDialog) {
        // This call returns only after EndDialog. Its own message loop dispatches the window's
        // timer messages meanwhile, so DemoProc is entered again while this call is pending.
        DialogBoxParam(1, MAKEINTRESOURCE(kDialogId), hWnd, MakeProcInstance(DemoDialogProc, 1), 0);
      } else if (wParam == kCmdExit) {
        PostMessage(hWnd, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kTickTimer) {
        // At 250 ms a tick, ten seconds of open dialog add about 40. The window is repainted on
        // ticks without a dialog too, with the same number.
        if (g_dialog != 0) ++g_ticks;
        InvalidateRect(hWnd, nullptr, TRUE);
      } else if (wParam == kCloseTimer) {
        // The modal dialog is ended first, so that its loop can finish and DialogBoxParam can
        // return before the window closes.
        if (g_dialog != 0) EndDialog(g_dialog, IDCANCEL);
        PostMessage(hWnd, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(hWnd, msg, wParam, lParam);
  }
}

}   // namespace

int WinMain(HINSTANCE instance, HINSTANCE, const char*, int cmdShow) {
  // This has to precede LoadIcon, the menu name and the dialog, which all look up ids in these
  // tables.
  RegisterResources(&kTables);
  WNDCLASS wc{};
  wc.lpfnWndProc = DemoProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(kIconId));
  // A class background may be a system colour index plus one; the offset keeps index 0 apart from
  // "no brush".
  wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = MAKEINTRESOURCE(kMenuId);
  wc.lpszClassName = "DemoDialogWindow";
  if (!RegisterClass(&wc)) return 0;
  g_main = CreateWindow("DemoDialogWindow", "Dialog demo", WS_OVERLAPPEDWINDOW, 40, 40, 520, 320, 0,
                        0, instance, nullptr);
  if (g_main == 0) return 0;
  // A value of "5" gives 5000 ms. Text that does not start with a number reads as 0.
  if (const char* s = std::getenv("TLRX_DEMO_SECONDS"))
    SetTimer(g_main, kCloseTimer, static_cast<UINT>(std::atoi(s)) * kMsPerSecond, nullptr);
  SetTimer(g_main, kTickTimer, kTickMs, nullptr);
  ShowWindow(g_main, cmdShow);
  UpdateWindow(g_main);
  // Posted rather than sent: a sent command would hold WinMain here until the dialog closed.
  PostMessage(g_main, WM_COMMAND, kCmdDialog, 0);   // the dialog at once
  MSG msg;
  // GetMessage returns 0 for the quit message, whose wParam is the exit code passed to
  // PostQuitMessage.
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int main(int argc, char** argv) { return PlatformRun(argc, argv, WinMain); }
