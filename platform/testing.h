// Hooks for tests only; the program never calls them.
//
// Tests run the platform headless (QT_QPA_PLATFORM=offscreen), inject what
// the outside world does, and look at what came out: surfaces, messages,
// live GDI objects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

class QImage;

namespace tlrx_test {

// Creates the Qt application once (offscreen unless QT_QPA_PLATFORM is set).
void InitPlatform();
// Destroys every window, timer, object and port; a fresh start for the next test.
void ResetPlatform();

// Runs GetMessage/TranslateMessage/DispatchMessage until nothing waits
// (no posted message, paint or due timer). Returns the count dispatched.
int PumpMessages();

// Input, as the user would give it (delivered through the Qt widget).
void MouseDown(HWND hWnd, int x, int y);
void MouseUp(HWND hWnd, int x, int y);
void Click(HWND hWnd, int x, int y);
// vk: a virtual key; text: the character it produces ("" for none).
void KeyDown(HWND hWnd, WPARAM vk, const std::string& text, bool shift = false,
             bool ctrl = false);
void FocusIn(HWND hWnd);
void FocusOut(HWND hWnd);
void CloseButton(HWND hWnd);
// Client size in device pixels, as a user resize would give it.
void ResizeClient(HWND hWnd, int width, int height);

// Marks the timer due, as if its period had elapsed.
void FireTimer(HWND hWnd, UINT id);

// The window's surface (client size, Format_RGB32).
QImage Surface(HWND hWnd);
// Colour at a client pixel as 0x00RRGGBB; 0xFFFFFFFF outside the surface.
unsigned PixelAt(HWND hWnd, int x, int y);

// The next message boxes are answered with these results (IDOK, IDCANCEL),
// first in first out; without one a box is answered IDOK. Returns the texts
// of boxes shown since the last call.
void AnswerNextMessageBox(int result);
std::string TakeMessageBoxTexts();

// Live GDI objects that are not stock objects (pens, brushes, fonts,
// regions, bitmaps), and live device contexts.
int LiveGdiObjects();
int LiveDCs();

// The bounding box (device pixels) of what the platform asked Qt to show of
// the window's surface since the last call; {0, 0, 0, 0} when nothing.
RECT TakeShownArea(HWND hWnd);

// The text run cache: runs held (and of them, those whose pixels it keeps),
// the most it holds, and switching it off (everything then measured and
// drawn by Qt; on again, it starts empty).
int CachedTextRuns();
int CachedTextRunsWithInk();
int TextRunCapacity();
void UseTextRunCache(bool on);

// The diagnostic lines written on standard error since the last call
// (without the program-name prefix), oldest first.
std::vector<std::string> TakeDiagnostics();

// Every message delivered to a window procedure, in order, while recording.
struct Delivered {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
void StartRecordingMessages();
std::vector<Delivered> StopRecordingMessages();

}  // namespace tlrx_test
