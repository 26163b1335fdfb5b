// The application shell: the connection record TTYINFO that window word 0
// of the main window points to, the window-level functions, and the two
// globals that code without a window handle uses (myWindow, myDC).
//
// Every function here that takes a window handle fetches TTYINFO from window
// word 0 first and returns FALSE without doing anything when it is null.
#pragma once

#include <cstdint>

#include "platform/types.h"

inline constexpr int TTY_SCREEN_SIZE = 2000;   // character screen buffer, unused
inline constexpr int TTY_BLOCK_SIZE = 2000;    // most bytes read from the port at once
inline constexpr int TTY_LINE_SIZE = 2000;     // most characters kept of one received line
inline constexpr int GWW_NPTTYINFO = 0;        // window word of the TTYINFO pointer

struct tagTTYINFO {
  std::int16_t idComDev;         // OpenComm's id; negative after a failed open
  BYTE bPort;                    // 1-based COM port number
  BYTE abScreen[TTY_SCREEN_SIZE];   // all blanks; read by nothing
  std::int16_t fConnected;       // nonzero while the port is open and set up
  std::int16_t fXonXoff;         // kept at 0
  std::int16_t fLocalEcho;       // kept at 0
  std::int16_t fNewLine;         // kept at 0
  std::int16_t fAutoWrap;        // kept at 1
  std::int16_t fUseCNReceive;    // 1: receive-count notifications; 0: event mask
  std::int16_t fDisplayErrors;   // 1: comm errors enter the stream as "<CE-%d>"
  BYTE bByteSize;                // data bits, 8
  BYTE bFlowCtrl;                // 0x01 DTR/DSR, 0x02 RTS/CTS, 0x04 XON/XOFF
  BYTE bParity;                  // NOPARITY
  BYTE bStopBits;                // ONESTOPBIT
  WORD wBaudRate;                // CBR_38400
  WORD wCursorState;             // nonzero while a caret is shown (never)
  HFONT hTTYFont;                // selected into every paint context
  LOGFONT lfTTYFont;             // description of hTTYFont
  DWORD rgbFGColor;              // text colour while painting: black
  std::int16_t xSize, ySize, xScroll, yScroll, xOffset, yOffset, nColumn, nRow;   // unused
  std::int16_t xChar, yChar;     // character cell of hTTYFont
};
using TTYINFO = tagTTYINFO;
using NPTTYINFO = TTYINFO*;

extern HWND myWindow;   // the main window
extern HDC myDC;        // the paint in progress; valid only inside PaintTTY

// The line collector: feeds received bytes, then paints the new records.
BOOL WriteTTYBlock(HWND hWnd, const unsigned char* lpBlock, int nLength);
