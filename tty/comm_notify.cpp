// Receiving: the WM_COMMNOTIFY handler reads the port in blocks of up to
// 2000 bytes and hands each to the line collector, which paints at once;
// communication errors enter the received stream as "<CE-%d>" texts. The
// loop keeps reading while nothing else waits in the queue, and gives the
// queue a turn every few milliseconds however fast the host sends; blocks
// that paint slowly are read smaller (NextReadSize), so that turn is never
// held up by one long paint.
#include "platform/platform.h"
#include "tty/tty.h"

namespace {

constexpr char kErrorFormat[] = "<CE-%d>";
// A driver clears each error word as it reports it; this bound only keeps a
// faulty one from holding the loop.
constexpr int kMaxErrorWordsPerRead = 16;
// Longest the loop keeps reading while other messages wait: a host that
// sends faster than we paint (a pseudo-terminal, a USB device that ignores
// the baud rate) would otherwise hold the operator's keys, clicks and menu
// commands for as long as it sends. The block in progress finishes first,
// so a turn comes within this and one block's paint.
constexpr DWORD kReceiveSliceMs = 5;

// True while the loop that began at `start` may keep the queue waiting.
BOOL withinSlice(DWORD start) { return GetTickCount() - start < kReceiveSliceMs; }

// The error word as a signed 16-bit number: 0x8000 prints as -32768.
void showCommError(HWND hWnd, int nError) {
  char szError[TTY_ERROR_TEXT_SIZE] = "";
  const int nLen = wsprintf(szError, kErrorFormat,
                            static_cast<int>(static_cast<std::int16_t>(nError)));
  WriteTTYBlock(hWnd, reinterpret_cast<const unsigned char*>(szError), nLen);
}

// What the next read asks for; it follows how fast the last blocks painted.
int g_readSize = TTY_BLOCK_SIZE;

// One block: read, and handed to the collector, which paints it.
int readAndPaintBlock(HWND hWnd, unsigned char* szBlock) {
  const DWORD began = GetTickCount();
  const int asked = g_readSize;
  const int nLength = ReadCommBlock(hWnd, szBlock, asked);
  if (nLength) {
    WriteTTYBlock(hWnd, szBlock, nLength);
  }
  g_readSize = NextReadSize(asked, nLength, GetTickCount() - began);
  return nLength;
}

BOOL otherMessageWaits() {
  MSG msg{};
  return PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
}

}   // namespace

int ReadCommBlock(HWND hWnd, unsigned char* lpszBlock, int nMaxLength) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np || !lpszBlock || nMaxLength <= 0) {
    return 0;
  }
  int nLength = ReadComm(np->idComDev, lpszBlock, nMaxLength);
  if (nLength < 0) {
    nLength = -nLength;
    int nError = 0;
    for (int i = 0;
         i < kMaxErrorWordsPerRead && (nError = GetCommError(np->idComDev, nullptr)) != 0; ++i) {
      if (np->fDisplayErrors) {
        showCommError(hWnd, nError);
      }
      if ((static_cast<UINT>(nError) & kCommErrorVanished) != 0) {
        ResetLineCollector();   // the half line died with the device
      }
    }
  }
  return nLength > nMaxLength ? nMaxLength : nLength;
}

BOOL WriteCommByte(HWND hWnd, BYTE bByte) {
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) {
    return FALSE;
  }
  WriteComm(np->idComDev, &bByte, 1);
  return TRUE;
}

BOOL ProcessCOMMNotification(HWND hWnd, WPARAM wParam, LPARAM lParam) {
  (void)wParam;   // the device id; there is only one port
  const NPTTYINFO np = GetTTYInfo(hWnd);
  if (!np) {
    return FALSE;
  }
  unsigned char szBlock[TTY_BLOCK_SIZE + 1];

  if (np->fUseCNReceive) {
    if (LOWORD(static_cast<std::uintptr_t>(lParam)) != CN_RECEIVE) {
      return FALSE;
    }
    COMSTAT comStat{};
    const DWORD start = GetTickCount();
    do {
      readAndPaintBlock(hWnd, szBlock);
      comStat = COMSTAT{};
      const int nError = GetCommError(np->idComDev, &comStat);
      if (nError && np->fDisplayErrors) {
        showCommError(hWnd, nError);
      }
      if ((static_cast<UINT>(nError) & kCommErrorVanished) != 0) {
        ResetLineCollector();
      }
      // Keep reading while the queue is otherwise idle, or for a short
      // while as long as a whole block is already waiting.
    } while (!otherMessageWaits() ||
             (comStat.cbInQue >= static_cast<UINT>(TTY_RX_THRESHOLD) && withinSlice(start)));
    return TRUE;
  }

  GetCommEventMask(np->idComDev, EV_RXCHAR);
  int nLength = 0;
  const DWORD start = GetTickCount();
  do {
    nLength = readAndPaintBlock(hWnd, szBlock);
  } while (!otherMessageWaits() || (nLength > 0 && withinSlice(start)));
  UpdateWindow(hWnd);
  return TRUE;
}
