// The Port Settings and About dialogs, and the two menu commands that run
// them.
#include "tty/dialogs.h"

#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "tty/tty.h"

HINSTANCE ghInst = 0;

namespace {

constexpr int kPortCombo = 544;     // Port Settings: the drop-down list of ports
constexpr int kPrefixSize = 81;     // string 784, the port-name prefix
constexpr int kPortNameSize = 90;   // prefix and number
constexpr int kSettingSize = 31;    // "%d" of the port number

// About box controls.
constexpr int kAboutIcon = 528;
constexpr int kAboutWindows = 529;   // "Microsoft Windows v.%d.%d"
constexpr int kAboutVersion = 530;   // "TLRX  v.%02d.%02d.%03d"
constexpr int kAboutNotice = 531;
constexpr int kAboutMode = 532;
constexpr int kAboutMemory = 533;      // "%lu KB Free"
constexpr int kAboutResources = 534;   // "%d%%"

// The program's version as the About box shows it: 03.01.000.
constexpr int kVersionMajor = 3, kVersionMinor = 1, kVersionBuild = 0;
constexpr BYTE kMinorTen = 10;   // GetVersion's minor byte for x.10
constexpr int kBitmapX = 10, kBitmapY = 10, kBitmapSize = 64;

constexpr char kSettingsFailed[] = "Settings failed!";

// The mode line, by the first flag set.
struct ModeRow {
  DWORD flag;
  UINT string;
};
constexpr ModeRow kModes[] = {
    {WF_ENHANCED, IDS_MODE_ENHANCED},
    {WF_STANDARD, IDS_MODE_STANDARD},
    {WF_WLO, IDS_MODE_WLO},
};

const char* dlgProp() { return MAKEINTATOM(TTY_DLG_PROP_ATOM); }

NPTTYINFO dlgTTYInfo(HWND hDlg) { return reinterpret_cast<NPTTYINFO>(GetProp(hDlg, dlgProp())); }

// The control's own text is the format: the values are put into it.
template <typename... Args>
void formatDlgItem(HWND hDlg, int id, Args... args) {
  char format[TTY_DLG_TEXT_SIZE] = "";
  char text[TTY_DLG_TEXT_SIZE] = "";
  GetDlgItemText(hDlg, id, format, sizeof format);
  wsprintf(text, format, args...);
  SetDlgItemText(hDlg, id, text);
}

BOOL aboutDlgInit(HWND hDlg) {
  ShowWindow(GetDlgItem(hDlg, kAboutIcon), SW_HIDE);

  const WORD version = LOWORD(GetVersion());
  formatDlgItem(hDlg, kAboutWindows, static_cast<int>(LOBYTE(version)),
                HIBYTE(version) == kMinorTen ? 1 : 0);
  formatDlgItem(hDlg, kAboutVersion, kVersionMajor, kVersionMinor, kVersionBuild);

  char text[TTY_DLG_TEXT_SIZE] = "";
  LoadString(ghInst, IDS_NOTICE, text, sizeof text);
  SetDlgItemText(hDlg, kAboutNotice, text);

  const DWORD flags = GetWinFlags();
  UINT mode = IDS_MODE_UNDEF;
  for (const ModeRow& row : kModes) {
    if (flags & row.flag) {
      mode = row.string;
      break;
    }
  }
  LoadString(ghInst, mode, text, sizeof text);
  SetDlgItemText(hDlg, kAboutMode, text);

  formatDlgItem(hDlg, kAboutMemory, static_cast<unsigned long>(GetFreeSpace(0) >> 10));
  formatDlgItem(hDlg, kAboutResources, static_cast<int>(GetFreeSystemResources(0)));
  return TRUE;
}

void aboutDlgPaint(HWND hDlg) {
  PAINTSTRUCT ps;
  const HDC hDC = BeginPaint(hDlg, &ps);
  const HDC hMemDC = hDC ? CreateCompatibleDC(hDC) : 0;
  if (hMemDC) {
    const HBITMAP hBitmap = LoadBitmap(ghInst, MAKEINTRESOURCE(IDB_UNIT));
    const HGDIOBJ hOld = SelectObject(hMemDC, hBitmap);
    BitBlt(hDC, kBitmapX, kBitmapY, kBitmapSize, kBitmapSize, hMemDC, 0, 0, SRCCOPY);
    SelectObject(hMemDC, hOld);
    if (hBitmap) DeleteObject(hBitmap);
    DeleteDC(hMemDC);
  }
  EndPaint(hDlg, &ps);
}

}   // namespace

void GoModalDialogBoxParam(HINSTANCE hInstance, const char* lpszTemplate, HWND hWnd,
                           DLGPROC lpDlgProc, LPARAM lParam) {
  const DLGPROC lpProcInstance = MakeProcInstance(lpDlgProc, hInstance);
  DialogBoxParam(hInstance, lpszTemplate, hWnd, lpProcInstance, lParam);
  FreeProcInstance(lpProcInstance);
}

// ---------------------------------------------------------------------------
// Port Settings
// ---------------------------------------------------------------------------
BOOL SettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_INITDIALOG:
      SetProp(hDlg, dlgProp(), static_cast<std::uintptr_t>(lParam));
      return SettingsDlgInit(hDlg);
    case WM_COMMAND:
      if (wParam == IDOK) {
        SettingsDlgTerm(hDlg);
        EndDialog(hDlg, TRUE);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(hDlg, TRUE);   // the same result as OK; only OK stores
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: RemoveProp(hDlg, dlgProp()); return FALSE;
    default: return FALSE;
  }
}

BOOL SettingsDlgInit(HWND hDlg) {
  const NPTTYINFO np = dlgTTYInfo(hDlg);
  if (!np) return FALSE;

  // A byte holds the chosen port, so the list never goes past 255.
  LONG nPorts = EscapeCommFunction(0, GETMAXCOM) + 1;
  if (nPorts > UINT8_MAX) nPorts = UINT8_MAX;

  char szPrefix[kPrefixSize] = "";
  LoadString(ghInst, IDS_COMPREFIX, szPrefix, sizeof szPrefix);
  for (LONG n = 1; n <= nPorts; ++n) {
    char szPort[kPortNameSize] = "";
    wsprintf(szPort, "%s%d", szPrefix, static_cast<int>(n));
    SendDlgItemMessage(hDlg, kPortCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szPort));
  }
  // A port beyond the list leaves nothing selected.
  SendDlgItemMessage(hDlg, kPortCombo, CB_SETCURSEL, static_cast<WPARAM>(np->bPort - 1), 0);
  EnableWindow(GetDlgItem(hDlg, kPortCombo), !np->fConnected);
  return TRUE;
}

BOOL SettingsDlgTerm(HWND hDlg) {
  const NPTTYINFO np = dlgTTYInfo(hDlg);
  if (!np) return FALSE;
  const LRESULT sel = SendDlgItemMessage(hDlg, kPortCombo, CB_GETCURSEL, 0, 0);
  np->bPort = static_cast<BYTE>(sel + 1);   // nothing selected (CB_ERR) stores port 0
  char szValue[kSettingSize] = "";
  wsprintf(szValue, "%d", static_cast<int>(np->bPort));
  WritePrivateProfileString(gszAppName, gszIniPort, szValue, gszIniFileName);
  return TRUE;
}

// ---------------------------------------------------------------------------
// About
// ---------------------------------------------------------------------------
BOOL AboutDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM /*lParam*/) {
  switch (uMsg) {
    case WM_INITDIALOG: return aboutDlgInit(hDlg);
    case WM_PAINT: aboutDlgPaint(hDlg); return FALSE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        EndDialog(hDlg, TRUE);
        return TRUE;
      }
      return FALSE;   // Escape and the close button leave the box open
    default: return FALSE;
  }
}

// ---------------------------------------------------------------------------
// The menu commands
// ---------------------------------------------------------------------------
BOOL SelectPortCommand(HWND hWnd) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) return FALSE;
  if (np->fConnected) CloseConnection(hWnd);
  GoModalDialogBoxParam(ghInst, MAKEINTRESOURCE(IDD_SETTINGS), hWnd, SettingsDlgProc,
                        reinterpret_cast<LPARAM>(np));
  OpenConnection(hWnd);   // a failure here is silent; Connect is offered again
  if (np->fConnected && !SetupConnection(hWnd)) {
    MessageBox(hWnd, kSettingsFailed, gszAppName, MB_OK | MB_ICONEXCLAMATION);
  }
  return TRUE;
}

BOOL AboutCommand(HWND hWnd) {
  GoModalDialogBoxParam(ghInst, MAKEINTRESOURCE(IDD_ABOUT), hWnd, AboutDlgProc, 0);
  return TRUE;
}
