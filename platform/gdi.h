// Device contexts and drawing on a window's surface, with the pixel rules
// the system relies on: no antialiasing anywhere (the LCD is black and
// white), a line omits its end pixel and leaves the current position there,
// rectangles exclude their right and bottom edges, a selected clip region
// is copied. Every object that is not a stock object is counted, so a test
// can see a leak (platform/testing/testing.h: LiveGdiObjects).
#pragma once

#include "platform/types.h"

HDC GetDC(HWND hWnd);   // whole client area, fresh defaults
int ReleaseDC(HWND hWnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ GetStockObject(int index);   // never deleted
// height < 0: character height in pixels; > 0: cell height; 0: default size.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const char* faceName);
HFONT CreateFontIndirect(const LOGFONT* lf);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// Returns the object it replaces (0 on failure). Selecting a region is
// SelectClipRgn.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// FALSE for a stock object, an unknown handle or an object still selected.
BOOL DeleteObject(HGDIOBJ obj);

DWORD GetSysColor(int index);            // classic fixed values
int GetDeviceCaps(HDC hdc, int index);   // LOGPIXELSY 96
int GetMapMode(HDC hdc);
int SetMapMode(HDC hdc, int mode);
int MulDiv(int number, int numerator, int denominator);   // rounds to nearest; -1 on /0

// Clip: the region (copied) intersected with the paint's update region;
// region 0 removes the selected clip. Returns the region type.
int SelectClipRgn(HDC hdc, HRGN rgn);
// Bounding box of what the context can draw into.
int GetClipBox(HDC hdc, RECT* rect);

DWORD MoveTo(HDC hdc, int x, int y);   // previous position, x low word, y high word
BOOL LineTo(HDC hdc, int x, int y);
DWORD GetCurrentPosition(HDC hdc);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int InvertRect(HDC hdc, const RECT* rect);   // complements each pixel
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth,
               int ellipseHeight);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
UINT SetTextAlign(HDC hdc, UINT align);
DWORD GetTextExtent(HDC hdc, const char* text, int count);   // width low, height high
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count);
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int* dx);
// DT_CENTER, DT_VCENTER, DT_SINGLELINE, DT_WORDBREAK; CR separates lines.
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format);
