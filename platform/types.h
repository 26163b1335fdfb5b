// Types, handles, structures and constant values of the platform layer.
//
// The system above this layer was written for a 16-bit window system; this
// header gives it the names and numeric values it relies on, written by us.
// Handles are small numbers that fit in 16 bits (the system passes a window
// handle in the low word of an lParam). Parameters that may carry a pointer
// (lParam, results, window words, properties) are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Scalar types
// ---------------------------------------------------------------------------
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using WPARAM = std::uint16_t;   // 16 bits, as on the original system
using LPARAM = std::intptr_t;   // may carry a pointer (CB_ADDSTRING, WM_CREATE)
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t;   // 0x00BBGGRR

// Handles: 0 is "none". All fit in 16 bits.
using HANDLE = std::uint16_t;
using HWND = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;   // pens, brushes, fonts, regions, bitmaps share one space
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HRGN = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HMENU = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;
using HACCEL = HANDLE;
using HINSTANCE = HANDLE;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

// Integer resource names and atoms travel in a pointer, as on the original system.
inline const char* MAKEINTRESOURCE(unsigned id) {
  // The result is a number dressed as a pointer and must not be dereferenced. An id of 32512
  // becomes the pointer value 0x7F00.
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id));
}
inline const char* MAKEINTATOM(unsigned atom) { return MAKEINTRESOURCE(atom); }
// Ask this before reading a name as a string. Numbers up to 0xFFFF count as integer names, and so
// does a null pointer.
inline bool IS_INTRESOURCE(const char* p) { return reinterpret_cast<std::uintptr_t>(p) < 0x10000; }

// A signed LPARAM converts to the unsigned parameter without losing its low bits, so -1 gives
// 0xFFFF. Coordinates below zero need a cast to a signed 16-bit type afterwards.
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Only bits 16 to 31 are taken: 0x00050003 gives 5, with 3 as its low word. On a 64-bit build
// anything above bit 31 is dropped, so a pointer cannot be rebuilt from the two words.
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
// A WORD has nothing above bit 15, so the shift needs no mask: 0x1234 splits into 0x12 here and
// 0x34 in LOBYTE.
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>(v >> 8); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  // The cast to DWORD comes before the shift because a WORD would be promoted to signed int, and a
  // high word of 0x8000 or more would reach the sign bit. With 64-bit pointers the result is not
  // sign-extended: two words of 0xFFFF give 0xFFFFFFFF, not -1.
  return static_cast<LPARAM>((static_cast<DWORD>(hi) << 16) | lo);
}
// Packs in the same way as MAKELPARAM but stays an unsigned 32-bit value.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return (static_cast<DWORD>(hi) << 16) | lo; }
// Red is in the lowest byte, the reverse of Qt's QRgb order: RGB(0x12, 0x34, 0x56) is 0x00563412.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}
// A colour the palette matches (on this platform: the colour itself).
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }
// The three getters ignore the top byte, so a colour made by PALETTERGB gives the same components
// as one made by RGB.
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// ---------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------
struct POINT {
  // Coordinates are signed 16-bit and run from -32768 to 32767. Values from Qt or from int
  // arithmetic must fit that range before they are stored.
  std::int16_t x;
  std::int16_t y;
};

// Right and bottom edges lie outside the rectangle.
struct RECT {
  // A rectangle with left 10 and right 30 covers columns 10 to 29 and is 20 wide, so the width is
  // right - left with nothing added. The subtraction is done in int and cannot overflow.
  std::int16_t left;
  std::int16_t top;
  std::int16_t right;
  std::int16_t bottom;
};

// The two parameters differ in width: wParam holds a handle or a key but never a pointer, while
// lParam can hold a pointer.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // The count wraps after 2^32 milliseconds, about 49.7 days. Subtracting two times as DWORD still
  // gives the right interval across one wrap.
  DWORD time;   // milliseconds since the platform started
  POINT pt;
};

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // For example, 4 bytes give two window words, and each of them can hold a full pointer.
  int cbWndExtra;   // bytes; each 2 bytes give one pointer-sized window word
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // COLOR_WINDOW, which is 5, is passed as 6. The added 1 keeps a colour index of 0 apart from the
  // handle value 0, which means none.
  HBRUSH hbrBackground;   // a brush, or a system colour index + 1
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct CREATESTRUCT {
  // Carries the creator's own pointer to the window procedure, which reaches this structure
  // through the lParam of WM_CREATE.
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // The order is height, width, y, x, so an initializer without field names must give the height
  // first.
  int cy, cx, y, x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
};

// BeginPaint fills this in, and the same structure must go back to EndPaint to finish the
// painting.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};

// The size includes the closing zero, so a face name has at most 31 characters.
inline constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  std::int16_t lfHeight;   // < 0: character height; > 0: cell height; 0: default size
  std::int16_t lfWidth;
  std::int16_t lfEscapement;
  std::int16_t lfOrientation;
  std::int16_t lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  // One byte holds two values: the pitch in the low bits and the family in the high four.
  // FIXED_PITCH with FF_MODERN is 0x31.
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
  // The height is the ascent plus the descent. The internal leading is already inside it, while
  // the external leading is extra space to add between lines.
  std::int16_t tmHeight;
  std::int16_t tmAscent;
  std::int16_t tmDescent;
  std::int16_t tmInternalLeading;
  std::int16_t tmExternalLeading;
  std::int16_t tmAveCharWidth;
  std::int16_t tmMaxCharWidth;
  std::int16_t tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  std::int16_t tmOverhang;
  std::int16_t tmDigitizedAspectX;
  std::int16_t tmDigitizedAspectY;
};

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  // Tells why the item is drawn, as ODA_ bits, while itemState tells how it should look, as ODS_
  // bits. The two sets share numbers, so they must not be mixed.
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  DWORD itemData;
};

// Device control block of a serial port.
struct DCB {
  BYTE Id;
  UINT BaudRate;   // CBR_... code or a plain rate
  BYTE ByteSize;
  BYTE Parity;
  // This is a code and not a count: 0 is one stop bit, 1 is one and a half, and 2 is two.
  BYTE StopBits;
  UINT RlsTimeout;
  UINT CtsTimeout;
  UINT DsrTimeout;
  // The bit fields from here to fDummy2 take sixteen bits together. A one-bit field keeps only the
  // lowest bit of what is assigned, so a flag tested with a mask must first be reduced to 0 or 1.
  unsigned fBinary : 1;
  unsigned fRtsDisable : 1;
  unsigned fParity : 1;
  unsigned fOutxCtsFlow : 1;
  unsigned fOutxDsrFlow : 1;
  unsigned fDummy : 2;
  unsigned fDtrDisable : 1;
  unsigned fOutX : 1;
  unsigned fInX : 1;
  unsigned fPeChar : 1;
  unsigned fNull : 1;
  unsigned fChEvt : 1;
  unsigned fDtrflow : 1;
  unsigned fRtsflow : 1;
  unsigned fDummy2 : 1;
  char XonChar;
  char XoffChar;
  UINT XonLim;
  UINT XoffLim;
  char PeChar;
  char EofChar;
  char EvtChar;
  UINT TxDelay;
};

struct COMSTAT {
  BYTE status;
  // This and cbOutQue are counts at the moment of asking, and either can change as soon as more
  // bytes move.
  UINT cbInQue;    // bytes waiting in the receive queue
  UINT cbOutQue;   // bytes waiting in the transmit queue
};

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
// The wParam is one of the SIZE_ values below, and the lParam packs the new client width in its
// low word and the height in its high word.
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// Ends a message loop: GetMessage returns 0 for it, so it is not dispatched to a window procedure.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_CONTEXTMENU =
    0x007B;   // wParam: the window clicked; lParam -1: from the keyboard
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
// The wParam is a character here but a virtual key in WM_KEYDOWN. Typing a small a gives 0x41 in
// the key message and 0x61 in this one.
inline constexpr UINT WM_CHAR = 0x0102;
// Each of the two system key messages is its plain counterpart plus 4. They report keys pressed
// with Alt held, so a handler of WM_KEYDOWN alone does not see those.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
// Its lParam carries the CN_ flags, and its number lies well below those of its neighbours here,
// so the list is not in numeric order throughout.
inline constexpr UINT WM_COMMNOTIFY = 0x0044;
// Numbers from here up are free for a program's own messages, and those below belong to the
// system.
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE types
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
// These are separate codes to compare with ==, unlike the MK_ bits that follow.
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_LBUTTONDOWN key state
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
// The MK_ values are bits and can arrive together: the left button with Shift is 0x0005, so test
// them with & and not with ==.
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;

// PeekMessage
inline constexpr UINT PM_NOREMOVE = 0x0000;
// With PM_NOREMOVE the message stays queued, so a loop that only peeks in that way meets the same
// message again.
inline constexpr UINT PM_REMOVE = 0x0001;

// WM_COMMNOTIFY notification flags (low word of lParam)
inline constexpr WORD CN_RECEIVE = 0x0001;
// The notifications are bits, and one message can report several: 0x0003 means both CN_RECEIVE and
// CN_TRANSMIT.
inline constexpr WORD CN_TRANSMIT = 0x0002;
inline constexpr WORD CN_EVENT = 0x0004;

// ---------------------------------------------------------------------------
// Virtual keys
// ---------------------------------------------------------------------------
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_SHIFT = 0x10;
inline constexpr WPARAM VK_CONTROL = 0x11;
// This is the Alt key. The key that opens a context menu is VK_APPS.
inline constexpr WPARAM VK_MENU = 0x12;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_PRIOR = 0x21;
inline constexpr WPARAM VK_NEXT = 0x22;
inline constexpr WPARAM VK_END = 0x23;
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_INSERT = 0x2D;
inline constexpr WPARAM VK_DELETE = 0x2E;
inline constexpr WPARAM VK_APPS = 0x5D;   // the Menu key
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
inline constexpr WPARAM VK_F1 = 0x70;   // VK_F1 + n - 1 for VK_Fn, n = 1..16
inline constexpr WPARAM VK_F2 = 0x71;
inline constexpr WPARAM VK_F3 = 0x72;
inline constexpr WPARAM VK_F4 = 0x73;
inline constexpr WPARAM VK_F5 = 0x74;
inline constexpr WPARAM VK_F6 = 0x75;
inline constexpr WPARAM VK_F7 = 0x76;
inline constexpr WPARAM VK_F8 = 0x77;
inline constexpr WPARAM VK_F9 = 0x78;
// By the rule given at VK_F1, n = 10 gives 0x70 + 10 - 1 = 0x79.
inline constexpr WPARAM VK_F10 = 0x79;
inline constexpr WPARAM VK_F11 = 0x7A;
inline constexpr WPARAM VK_F12 = 0x7B;
inline constexpr WPARAM VK_F13 = 0x7C;
inline constexpr WPARAM VK_F14 = 0x7D;
inline constexpr WPARAM VK_F15 = 0x7E;
inline constexpr WPARAM VK_F16 = 0x7F;
// A key with no virtual key of its own that typed a character (punctuation,
// letters outside A-Z): no key table or accelerator knows it, and its
// character follows as WM_CHAR.
inline constexpr WPARAM VK_PACKET = 0xE7;

// ---------------------------------------------------------------------------
// Window styles, ShowWindow, CreateWindow
// ---------------------------------------------------------------------------
inline constexpr LONG WS_OVERLAPPED = 0x00000000;
// The constant does not fit a signed 32-bit value, hence the cast. The result is negative, so test
// it with & against zero and not with > 0.
inline constexpr LONG WS_POPUP = static_cast<LONG>(0x80000000u);
inline constexpr LONG WS_CHILD = 0x40000000;
inline constexpr LONG WS_VISIBLE = 0x10000000;
inline constexpr LONG WS_DISABLED = 0x08000000;
// This is two bits, one of which is WS_BORDER. A window has a caption only if both are set: (style
// & WS_CAPTION) == WS_CAPTION.
inline constexpr LONG WS_CAPTION = 0x00C00000;
inline constexpr LONG WS_BORDER = 0x00800000;
inline constexpr LONG WS_SYSMENU = 0x00080000;
inline constexpr LONG WS_THICKFRAME = 0x00040000;
inline constexpr LONG WS_MINIMIZEBOX = 0x00020000;
inline constexpr LONG WS_MAXIMIZEBOX = 0x00010000;
// The parts add up to 0x00CF0000. WS_OVERLAPPED is 0 and so cannot be tested for as a bit.
inline constexpr LONG WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU |
                                            WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// The value is -32768, formed through a 16-bit type so that it equals the same number read back
// from a 16-bit coordinate. It can therefore not serve as a real position.
inline constexpr int CW_USEDEFAULT = static_cast<std::int16_t>(0x8000);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
// The SW_ values are codes with gaps between them and are not bits to combine.
inline constexpr int SW_RESTORE = 9;

// Button styles (the "BUTTON" class)
inline constexpr LONG BS_PUSHBUTTON = 0x00;
inline constexpr LONG BS_DEFPUSHBUTTON = 0x01;
inline constexpr LONG BS_GROUPBOX = 0x07;
// The button kinds are numbers in the low bits and not flags. 0x0B also contains the bit of
// BS_DEFPUSHBUTTON, so compare the whole kind and do not test single bits.
inline constexpr LONG BS_OWNERDRAW = 0x0B;

// Owner drawing
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;
inline constexpr UINT ODS_SELECTED = 0x0001;
// The state bits combine: a disabled button with the focus has 0x0014.
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;

// Dialogs and their controls
inline constexpr LONG WS_GROUP = 0x00020000;
// Shares its bit with WS_MAXIMIZEBOX, as WS_GROUP does with WS_MINIMIZEBOX. Which meaning holds
// depends on whether the style belongs to a control or to a framed window.
inline constexpr LONG WS_TABSTOP = 0x00010000;
inline constexpr LONG WS_VSCROLL = 0x00200000;
inline constexpr LONG DS_MODALFRAME = 0x80;
inline constexpr LONG SS_LEFT = 0x00;
inline constexpr LONG SS_CENTER = 0x01;
inline constexpr LONG SS_RIGHT = 0x02;
// The static kinds are codes too: 0x03 is an icon, not centred and right-aligned at once.
inline constexpr LONG SS_ICON = 0x03;
inline constexpr LONG SS_BLACKRECT = 0x04;
inline constexpr LONG CBS_DROPDOWNLIST = 0x0003;
inline constexpr LONG CBS_HASSTRINGS = 0x0200;
inline constexpr UINT CB_ADDSTRING = 0x0143;   // lParam: the string; result: its index
inline constexpr UINT CB_GETCURSEL = 0x0147;   // result: the selection, or CB_ERR
// The wParam has 16 bits, so an index of -1 arrives as 0xFFFF.
inline constexpr UINT CB_SETCURSEL = 0x014E;   // wParam: the index; CB_ERR when out of range
inline constexpr UINT CB_GETCOUNT = 0x0146;
// Valid indexes start at 0, so the result must stay signed until it has been compared with this.
inline constexpr LRESULT CB_ERR = -1;

// ---------------------------------------------------------------------------
// GDI
// ---------------------------------------------------------------------------
// Pen styles
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

// Stock objects
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
// A second name for the same number, so a switch cannot have a case for each.
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
// Brushes, pens and the font share one run of numbers, so an index alone tells the kind of object.
// These are indexes and not handles: 0 is the white brush here but none as a handle.
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;

// System colours (fixed classic values, never the desktop theme)
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_WINDOWTEXT = 8;
// An index to look up, not a COLORREF. Passed as a colour by mistake, 15 would be a nearly black
// red.
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// Background modes
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Contains the bit of TA_RIGHT, which is 2. Mask the horizontal part with 6 and compare, or
// centred text is taken for right-aligned.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
// Contains the bit of TA_BOTTOM, so the vertical part is likewise compared after a mask with 24.
// Baseline and centre together are 30.
inline constexpr UINT TA_BASELINE = 24;

// ExtTextOut options
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// DrawText formats
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
// Takes effect only together with DT_SINGLELINE, and so does DT_BOTTOM.
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
// Measures the text and changes the caller's rectangle to fit, without drawing anything.
inline constexpr UINT DT_CALCRECT = 0x0400;

// Mapping modes
inline constexpr int MM_TEXT = 1;

// GetDeviceCaps
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Region results
inline constexpr int ERROR = 0;
// An empty region is a success and has its own value. Only 0 reports a failure.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Font values
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
// The families go up in steps of 0x10 and leave the low four bits for the pitch.
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;

// Raster operation of BitBlt
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// ---------------------------------------------------------------------------
// Menus, message boxes, cursors
// ---------------------------------------------------------------------------
inline constexpr UINT MF_BYCOMMAND = 0x0000;
// Enabled and unchecked are both 0, the absence of the other bits. Test for MF_GRAYED, MF_DISABLED
// or MF_CHECKED instead.
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
// The icon is a code in bits 4 to 7 beside the button set in the lowest bits: OK and Cancel with
// this icon is 0x0031. It equals the hand and question values together, so compare the masked
// code.
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr int IDOK = 1;
// Both answers are nonzero, so the result of a message box must be compared with IDOK and not used
// as a truth value.
inline constexpr int IDCANCEL = 2;

// Not constexpr, because the cast from a number to a pointer is not allowed in a constant
// expression. The value is below 0x10000, so IS_INTRESOURCE recognises it.
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);

// Local heap
inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// GetWinFlags
inline constexpr DWORD WF_PMODE = 0x0001;
inline constexpr DWORD WF_STANDARD = 0x0010;
inline constexpr DWORD WF_ENHANCED = 0x0020;
inline constexpr DWORD WF_WLO = 0x8000;

// ---------------------------------------------------------------------------
// Serial port
// ---------------------------------------------------------------------------
inline constexpr UINT CBR_110 = 0xFF10;
inline constexpr UINT CBR_300 = 0xFF11;
inline constexpr UINT CBR_600 = 0xFF12;
inline constexpr UINT CBR_1200 = 0xFF13;
inline constexpr UINT CBR_2400 = 0xFF14;
inline constexpr UINT CBR_4800 = 0xFF15;
// The codes lie between 0xFF10 and 0xFF27, while the plain rate 9600 is 0x2580, so a BaudRate
// field can hold either form. The codes have gaps and cannot be counted through one by one.
inline constexpr UINT CBR_9600 = 0xFF16;
inline constexpr UINT CBR_14400 = 0xFF17;
inline constexpr UINT CBR_19200 = 0xFF18;
inline constexpr UINT CBR_38400 = 0xFF1B;
inline constexpr UINT CBR_56000 = 0xFF1F;
inline constexpr UINT CBR_128000 = 0xFF23;
inline constexpr UINT CBR_256000 = 0xFF27;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

// OpenComm errors
inline constexpr int IE_BADID = -1;
// All the error codes are negative, so a caller can tell them from a port id, which is 0 or more.
inline constexpr int IE_OPEN = -2;
inline constexpr int IE_NOPEN = -3;
inline constexpr int IE_MEMORY = -4;
inline constexpr int IE_DEFAULT = -5;
inline constexpr int IE_HARDWARE = -10;
inline constexpr int IE_BYTESIZE = -11;
inline constexpr int IE_BAUDRATE = -12;

// GetCommError error word bits
inline constexpr UINT CE_RXOVER = 0x0001;
// Error bits add up in one word: an overrun with a framing error is 0x000A. A value of 0 means
// that no error is reported.
inline constexpr UINT CE_OVERRUN = 0x0002;
inline constexpr UINT CE_RXPARITY = 0x0004;
inline constexpr UINT CE_FRAME = 0x0008;
inline constexpr UINT CE_BREAK = 0x0010;
inline constexpr UINT CE_TXFULL = 0x0100;
inline constexpr UINT CE_IOE = 0x0400;
inline constexpr UINT CE_MODE = 0x8000;

// Comm events
inline constexpr UINT EV_RXCHAR = 0x0001;

// EscapeCommFunction
inline constexpr int SETXOFF = 1;
// These are commands, one to a call, and not bits: 3 raises RTS and is not SETXOFF with SETXON.
inline constexpr int SETXON = 2;
inline constexpr int SETRTS = 3;
inline constexpr int CLRRTS = 4;
inline constexpr int SETDTR = 5;
inline constexpr int CLRDTR = 6;
inline constexpr int RESETDEV = 7;
inline constexpr int GETMAXLPT = 8;
inline constexpr int GETMAXCOM = 9;
