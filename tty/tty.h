// The application shell: the connection record TTYINFO that window word 0
// of the main window points to, the window-level functions, and the two
// globals that code without a window handle uses (myWindow, myDC).
//
// Every function here that takes a window handle fetches TTYINFO from window
// word 0 first and returns FALSE without doing anything when it is null.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/windows.h"

inline constexpr int TTY_SCREEN_SIZE = 2000;   // character screen buffer, unused
inline constexpr int TTY_BLOCK_SIZE = 2000;    // most bytes read from the port at once
inline constexpr int TTY_LINE_SIZE = 2000;     // most characters kept of one received line
inline constexpr int GWW_NPTTYINFO = 0;        // window word of the TTYINFO pointer

struct tagTTYINFO {
  std::int16_t idComDev;            // OpenComm's id; negative after a failed open
  BYTE bPort;                       // 1-based COM port number
  BYTE abScreen[TTY_SCREEN_SIZE];   // all blanks; read by nothing
  std::int16_t fConnected;          // nonzero while the port is open and set up
  std::int16_t fXonXoff;            // kept at 0
  std::int16_t fLocalEcho;          // kept at 0
  std::int16_t fNewLine;            // kept at 0
  std::int16_t fAutoWrap;           // kept at 1
  std::int16_t fUseCNReceive;       // 1: receive-count notifications; 0: event mask
  std::int16_t fDisplayErrors;      // 1: comm errors enter the stream as "<CE-%d>"
  BYTE bByteSize;                   // data bits, 8
  BYTE bFlowCtrl;                   // 0x01 DTR/DSR, 0x02 RTS/CTS, 0x04 XON/XOFF
  BYTE bParity;                     // NOPARITY
  BYTE bStopBits;                   // ONESTOPBIT
  WORD wBaudRate;                   // CBR_38400
  WORD wCursorState;                // nonzero while a caret is shown (never)
  HFONT hTTYFont;                   // selected into every paint context
  LOGFONT lfTTYFont;                // description of hTTYFont
  DWORD rgbFGColor;                 // text colour while painting: black
  std::int16_t xSize, ySize, xScroll, yScroll, xOffset, yOffset, nColumn, nRow;   // unused
  std::int16_t xChar, yChar;   // character cell of hTTYFont
};
using TTYINFO = tagTTYINFO;
using NPTTYINFO = TTYINFO*;

// The record of window hWnd (from window word 0), or null when it has none:
// before WM_CREATE made it, after it was freed, or for any other window.
inline NPTTYINFO GetTTYInfo(HWND hWnd) {
  return reinterpret_cast<NPTTYINFO>(GetWindowWord(hWnd, GWW_NPTTYINFO));
}

extern HWND myWindow;   // the main window
extern HDC myDC;        // the paint in progress; valid only inside PaintTTY

// The line collector: feeds received bytes, then paints the new records.
BOOL WriteTTYBlock(HWND hWnd, const unsigned char* lpBlock, int nLength);
// Forgets the half line being collected. Called when the port opens and when
// the device vanishes, so a line cut off at the end of one session is never
// glued to the first line of the next.
void ResetLineCollector();

// ---------------------------------------------------------------------------
// Start-up and the main window (winmain.cpp, tty_wndproc.cpp, tty_info.cpp,
// tty_paint.cpp)
// ---------------------------------------------------------------------------
extern char gszTTYClass[12];   // "TTYWndClass"
extern char gszAppName[18];    // "Brenmark Tellurix": title, box caption, INI section
extern HACCEL ghAccel;         // accelerator table 200

inline constexpr UINT TTY_TIMER_ID = 1;     // the lamp-flash timer
inline constexpr UINT TTY_TIMER_MS = 500;   // its period
inline constexpr int TTY_CLASS_EXTRA = 2;   // window bytes: word 0, the TTYINFO pointer

// WinMain (declared in platform/entry.h, called by the platform's entry):
// registers the class (first instance), creates the window and runs the
// message loop with the accelerators. The WM_QUIT code, or 0 when start-up
// fails.
BOOL InitApplication(HINSTANCE hInstance);              // RegisterClass's result
HWND InitInstance(HINSTANCE hInstance, int nCmdShow);   // the main window, or 0
LRESULT TTYWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// 1 when the record exists and start-up ran; -1 when it cannot be allocated.
LRESULT CreateTTYInfo(HWND hWnd);
BOOL DestroyTTYInfo(HWND hWnd);
BOOL ResetTTYScreen(HWND hWnd, NPTTYINFO npTTYInfo);       // FALSE only for a null record
BOOL PaintTTY(HWND hWnd);                                  // TRUE when a paint took place
BOOL SizeTTY(HWND hWnd, WORD wVertSize, WORD wHorzSize);   // sizes are not used
BOOL SetTTYFocus(HWND hWnd);   // repaints everything since the last clear
BOOL KillTTYFocus(HWND hWnd);

// The menu commands of the connection (the others belong to the panel and
// the dialogs). Each returns TRUE.
BOOL ConnectCommand(HWND hWnd);      // 256: opens the port, "Connection failed." if not
BOOL DisconnectCommand(HWND hWnd);   // 257: closes the port
BOOL ExitCommand(HWND hWnd);         // 258: posts WM_CLOSE, which asks first

inline constexpr char TTY_CONNECTION_FAILED[] = "Connection failed.";

// ---------------------------------------------------------------------------
// Keys (tty_keys.cpp)
// ---------------------------------------------------------------------------
// WM_KEYDOWN: a key of the key-down table sends its key code, whether or not
// the port is open; other keys send nothing. Always 0.
int processKeyDown(HWND hWnd, WPARAM wVirtKey);
// WM_CHAR: sends the character's key code; FALSE, with nothing sent, when
// the window has no record or the port is closed.
BOOL ProcessTTYCharacter(HWND hWnd, BYTE bOut);

// ---------------------------------------------------------------------------
// Settings file (tty_settings.cpp)
// ---------------------------------------------------------------------------
extern const char gszIniFileName[];   // "TLRX.INI", in the platform's Windows directory
extern const char gszIniPort[];       // "Port": COM port number, default 2
extern const char gszIniButtons[];    // "ShowButtons": 0 or 1, default 0
inline constexpr int TTY_DEFAULT_PORT = 2;
inline constexpr int TTY_DEFAULT_SHOWBUTTONS = 0;

// ---------------------------------------------------------------------------
// The serial connection (connection.cpp, comm_notify.cpp)
// ---------------------------------------------------------------------------
inline constexpr UINT TTY_QUEUE_SIZE = 4096;     // receive and transmit queues
inline constexpr int TTY_RX_THRESHOLD = 2000;    // receive notification threshold
inline constexpr int TTY_PORT_NAME_SIZE = 10;    // "COM255" and its NUL, with room
inline constexpr int TTY_ERROR_TEXT_SIZE = 12;   // "<CE--32768>" and its NUL

BOOL OpenConnection(HWND hWnd);    // TRUE when the port is open and set up
BOOL SetupConnection(HWND hWnd);   // TRUE when the driver took the line settings
BOOL CloseConnection(HWND hWnd);
// WM_COMMNOTIFY: TRUE when it read, FALSE when it ignored the notification.
BOOL ProcessCOMMNotification(HWND hWnd, WPARAM wParam, LPARAM lParam);
// Bytes read (0 when nothing waited); pending errors become "<CE-%d>" texts.
int ReadCommBlock(HWND hWnd, unsigned char* lpszBlock, int nMaxLength);
// The receive loop's read size (read_size.cpp): TTY_READ_MIN..TTY_BLOCK_SIZE
// bytes, so that one block paints within about TTY_BLOCK_PAINT_MS however
// costly the host's lines are. From the bytes asked for and got last time
// and how long reading and painting them took.
inline constexpr int TTY_READ_MIN = 64;          // several lines still
inline constexpr DWORD TTY_BLOCK_PAINT_MS = 5;   // one block's paint, at most, where it can
int NextReadSize(int asked, int got, DWORD tookMs);
BOOL WriteCommByte(HWND hWnd, BYTE bByte);

// ---------------------------------------------------------------------------
// The port writer (send_modem.cpp)
// ---------------------------------------------------------------------------
// Writes the NUL-terminated line to the main window's port when it is open;
// otherwise drops it. FALSE when myWindow has no TTYINFO record.
BOOL sendModem(const unsigned char* lpszLine);

// ---------------------------------------------------------------------------
// Private: visible for tests and benchmarks only.
//
// The line collector's partial line (write_tty_block.cpp): at most
// TTY_LINE_SIZE characters and a NUL, kept from block to block. Tests empty
// it between cases; nothing else outside the collector touches it.
extern unsigned char buildBuf[TTY_LINE_SIZE + 1];

// The receive path's observer. When set, WriteTTYBlock calls it with every
// block it is handed, exactly as handed (lpBlock may be null), first before
// collecting it (fPainted FALSE) and again once it has returned from the
// paint (fPainted TRUE). The program never sets it; the observer must not
// call back into the receive path.
using TTYBLOCKOBSERVER = void (*)(const unsigned char* lpBlock, int nLength, BOOL fPainted);
extern TTYBLOCKOBSERVER lpfnTTYBlockObserver;
