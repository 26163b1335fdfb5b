// Opening, programming and closing the serial port of the main window.
// The line settings come from TTYINFO and never change after start-up:
// 38400 baud, 8 data bits, no parity, one stop bit, XON/XOFF both ways.
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "tty/tty.h"

namespace {

// Flow-control bits of bFlowCtrl.
constexpr BYTE kFlowDtrDsr = 0x01;
constexpr BYTE kFlowRtsCts = 0x02;
constexpr BYTE kFlowXonXoff = 0x04;

constexpr UINT kHandshakeTimeout = 30;   // ms the driver waits for DSR or CTS
constexpr char kXonChar = 0x11;
constexpr char kXoffChar = 0x13;
constexpr UINT kXonLim = 100;   // bytes
constexpr UINT kXoffLim = 100;
constexpr char kEvtChar = 0x0A;
constexpr int kNoThreshold = -1;   // no notification of this kind

}   // namespace

BOOL OpenConnection(HWND hWnd) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) {
    return FALSE;
  }
  const HCURSOR hOldCursor = SetCursor(LoadCursor(0, IDC_WAIT));

  char szTemp[TTY_PORT_NAME_SIZE] = "";
  char szPort[TTY_PORT_NAME_SIZE] = "";
  LoadString(0, IDS_COMPREFIX, szTemp, sizeof szTemp);
  wsprintf(szPort, "%s%d", szTemp, static_cast<int>(np->bPort));

  np->idComDev = static_cast<std::int16_t>(OpenComm(szPort, TTY_QUEUE_SIZE, TTY_QUEUE_SIZE));
  if (np->idComDev < 0) {
    SetCursor(hOldCursor);
    return FALSE;
  }

  const BOOL fOK = SetupConnection(hWnd);
  if (fOK) {
    np->fConnected = TRUE;
    ResetLineCollector();   // what the host sends now starts a line
    if (!np->fUseCNReceive) {
      SetCommEventMask(np->idComDev, EV_RXCHAR);
      EnableCommNotification(np->idComDev, hWnd, kNoThreshold, kNoThreshold);
    } else {
      EnableCommNotification(np->idComDev, hWnd, TTY_RX_THRESHOLD, kNoThreshold);
    }
    EscapeCommFunction(np->idComDev, SETDTR);
    SetTTYFocus(hWnd);   // rebuilds the picture

    const HMENU hMenu = GetMenu(hWnd);
    EnableMenuItem(hMenu, IDM_DISCONNECT, MF_ENABLED | MF_BYCOMMAND);
    EnableMenuItem(hMenu, IDM_CONNECT, MF_GRAYED | MF_DISABLED | MF_BYCOMMAND);
  } else {
    np->fConnected = FALSE;
    CloseComm(np->idComDev);
  }
  SetCursor(hOldCursor);
  return fOK;
}

BOOL SetupConnection(HWND hWnd) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) {
    return FALSE;
  }
  DCB dcb{};
  GetCommState(np->idComDev, &dcb);   // Id and the fields not set here stay

  dcb.BaudRate = np->wBaudRate;
  dcb.ByteSize = np->bByteSize;
  dcb.Parity = np->bParity;
  dcb.StopBits = np->bStopBits;

  const unsigned fDtrDsr = (np->bFlowCtrl & kFlowDtrDsr) ? 1 : 0;
  dcb.fOutxDsrFlow = fDtrDsr;
  dcb.fDtrflow = fDtrDsr;
  dcb.DsrTimeout = fDtrDsr ? kHandshakeTimeout : 0;

  const unsigned fRtsCts = (np->bFlowCtrl & kFlowRtsCts) ? 1 : 0;
  dcb.fOutxCtsFlow = fRtsCts;
  dcb.fRtsflow = fRtsCts;
  dcb.CtsTimeout = fRtsCts ? kHandshakeTimeout : 0;

  const unsigned fXonXoff = (np->bFlowCtrl & kFlowXonXoff) ? 1 : 0;
  dcb.fInX = fXonXoff;
  dcb.fOutX = fXonXoff;
  dcb.XonChar = kXonChar;
  dcb.XoffChar = kXoffChar;
  dcb.XonLim = kXonLim;
  dcb.XoffLim = kXoffLim;

  dcb.EvtChar = kEvtChar;
  dcb.fChEvt = 0;
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fRtsDisable = 0;
  dcb.fDtrDisable = 0;

  return SetCommState(&dcb) >= 0 ? TRUE : FALSE;
}

BOOL CloseConnection(HWND hWnd) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) {
    return FALSE;
  }
  EnableCommNotification(np->idComDev, 0, kNoThreshold, kNoThreshold);
  KillTTYFocus(hWnd);
  EscapeCommFunction(np->idComDev, CLRDTR);   // DTR drops before the port closes
  CloseComm(np->idComDev);
  np->fConnected = FALSE;

  const HMENU hMenu = GetMenu(hWnd);
  EnableMenuItem(hMenu, IDM_DISCONNECT, MF_GRAYED | MF_DISABLED | MF_BYCOMMAND);
  EnableMenuItem(hMenu, IDM_CONNECT, MF_ENABLED | MF_BYCOMMAND);
  return TRUE;
}
