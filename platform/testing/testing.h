// Hooks for tests only, in the library platform_testing, which the program
// never links. The modal moments (message boxes, dialogs, the picture menu,
// the Save dialog) are answered through their real widgets from the
// platform's modal observer (platform/window/modal_observer.h).
//
// Tests run the platform headless (QT_QPA_PLATFORM=offscreen), inject what
// the outside world does, and look at what came out: surfaces, messages,
// live GDI objects.
#pragma once

#include <cstddef>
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

// Input, as the user would give it (delivered through the Qt widget; a
// click while a menu is open goes to the menu, which closes).
void MouseDown(HWND hWnd, int x, int y);
void MouseUp(HWND hWnd, int x, int y);
// The pointer moves to (x, y) with the left button held, as Qt reports it
// to the window that got the press (x and y may lie outside it).
void MouseDrag(HWND hWnd, int x, int y);
void Click(HWND hWnd, int x, int y);
// vk: a virtual key; text: the character it produces ("" for none).
void KeyDown(HWND hWnd, WPARAM vk, const std::string& text, bool shift = false, bool ctrl = false);
void FocusIn(HWND hWnd);
void FocusOut(HWND hWnd);
// The user switches to another top-level window and back to hWnd's, as the
// window system reports it.
void SwitchAwayAndBack(HWND hWnd);
void CloseButton(HWND hWnd);
// Callable from any thread: `fn` runs on the main thread when its Qt event
// loop next gets a turn, the way the desktop's input reaches a busy program.
void DeliverFromOutside(std::function<void()> fn);
// Client size in device pixels, as a user resize would give it.
void ResizeClient(HWND hWnd, int width, int height);

// Marks the timer due, as if its period had elapsed.
void FireTimer(HWND hWnd, UINT id);

// The window's surface (client size, Format_RGB32).
QImage Surface(HWND hWnd);
// Colour at a client pixel as 0x00RRGGBB; 0xFFFFFFFF outside the surface.
unsigned PixelAt(HWND hWnd, int x, int y);
// The whole surface as 0x00RRGGBB, row by row, for tests that may not see
// Qt; width and height 0 and no pixels for no window.
struct SurfacePixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned> pixels;
  bool operator==(const SurfacePixels&) const = default;
};
SurfacePixels PixelsOf(HWND hWnd);
// A hash of the surface's pixels (0x00RRGGBB) inside the rectangle, cut to
// the surface, row by row: for a fuzz target that compares pictures after
// every input without copying them.
std::uint64_t PixelHash(HWND hWnd, const RECT& area);
// Surfaces of more than `bytes` fail to allocate from now on, as if memory
// had run out (0 lifts the limit). ResetPlatform lifts it too and lets the
// note on standard error about a capped or short surface be said again.
void LimitSurfaceBytes(std::size_t bytes);
// Children's surfaces are made when the child is made (true), not when it
// is first shown or drawn on, so that a test can compare the two ways.
// ResetPlatform goes back to the second.
void MakeSurfacesAtOnce(bool atOnce);
// Segments of memory shared with the X server made for surfaces so far: a
// new surface that takes the one a resize let go of makes none.
int SharedSegmentsMade();
// Puts into X windows so far that wrote pixels.
int X11PutsMade();

// The next message boxes are answered with these results (IDOK, IDCANCEL),
// first in first out, once the box is up and the queue has nothing more to
// do: the box's OK or Cancel button is clicked (a box without Cancel gets
// its OK). Without one a box is answered IDOK. TakeMessageBoxTexts returns
// the texts of boxes shown since the last call.
void AnswerNextMessageBox(int result);
std::string TakeMessageBoxTexts();

// Live GDI objects that are not stock objects (pens, brushes, fonts,
// regions, bitmaps), and live device contexts.
int LiveGdiObjects();
int LiveDCs();

// The bounding box (device pixels) of what the platform asked Qt to show of
// the window's surface since the last call; {0, 0, 0, 0} when nothing.
RECT TakeShownArea(HWND hWnd);
// The number of pixels in it (the boxes shown, not their bounding box).
long TakeShownPixels(HWND hWnd);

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

// A child window's rectangle in its parent's client coordinates (device
// pixels), as the last MoveWindow placed it; all zero for no child window.
RECT ChildRect(HWND hWnd);

// GetVersion and GetWinFlags report these until ReportTrueSystem (or
// ResetPlatform) puts the real answers back.
void ReportSystem(DWORD version, DWORD winFlags);
void ReportTrueSystem();

// Every message delivered to a window procedure, in order, while recording.
struct Delivered {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
void StartRecordingMessages();
std::vector<Delivered> StopRecordingMessages();
// Calls observer with every message just before a window procedure gets
// it, on the window thread, recording or not; an empty observer (or
// ResetPlatform) removes it. For benchmarks that time arrivals.
void ObserveDeliveries(std::function<void(const Delivered&)> observer);

// ---------------------------------------------------------------------------
// Dialogs. The next DialogBoxParam runs `script` once the dialog is up and
// the queue has nothing more to do (first in first out when several are
// given); the queue then runs until idle again. A dialog still open after
// that (or with no script at all) is ended with -1 and a line on stderr,
// so a test never hangs on it. The helpers below act as a user would,
// through the real Qt widgets, then run the queue until idle so that the
// dialog procedure has seen the result when they return. The title bar's
// close button of a dialog is CloseButton(hDlg).
// ---------------------------------------------------------------------------
void OnNextDialog(std::function<void(HWND hDlg)> script);
// Whether hDlg (0: any dialog) is up and has not been ended.
bool IsDialogOpen(HWND hDlg = 0);
// The text a control shows (label, button, group title, or a drop-down
// list's selected string), without the mnemonic mark.
std::string DialogItemText(HWND hDlg, int id);
std::vector<std::string> ComboStrings(HWND hDlg, int id);
int ComboSelection(HWND hDlg, int id);   // -1 when nothing is selected
// Picks entry `index` of a drop-down list with its keys (Home, then Down).
void SelectComboEntry(HWND hDlg, int id, int index);
// A mouse click on the middle of the push button.
void PressDialogButton(HWND hDlg, int id);
// A key pressed in the dialog (VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE...),
// delivered to its control with the keyboard focus.
void DialogKey(HWND hDlg, WPARAM vk, bool shift = false);
// The control with the keyboard focus inside the dialog, or 0.
HWND DialogFocus(HWND hDlg);
// Whether the control's widget is shown and enabled on the screen.
bool ControlShown(HWND hCtl);
bool ControlEnabled(HWND hCtl);

// The name a screen reader reads for the window.
std::string AccessibleName(HWND hWnd);

// Icons: the side of an icon from LoadIcon and one of its pixels
// (0x00RRGGBB, 0xFFFFFFFF outside); the same of the window icon of a
// top-level window (its largest picture), 0 / 0xFFFFFFFF when it has none.
int IconSize(HICON icon);
unsigned IconPixel(HICON icon, int x, int y);
int WindowIconSize(HWND hWnd);
unsigned WindowIconPixel(HWND hWnd, int x, int y);

// ---------------------------------------------------------------------------
// The menu bar and the keyboard as the user has it
// ---------------------------------------------------------------------------
// A click on the title of menu `index` of the window's menu bar.
void ClickMenuBar(HWND hWnd, int index);
// Whether a menu of a menu bar is open.
bool IsMenuOpen();
// A key typed where the keyboard is: the open menu, else the widget with
// the keyboard focus, else the active window. Runs the queue until idle.
void TypeKey(WPARAM vk, const std::string& text);

// Keys as the window system reports them: a Qt key (from QtKeyOf or
// QtKeyOfSymbol), the modifiers held (kMod* flags) and the text typed,
// UTF-8, delivered where the keyboard is (as TypeKey); each runs the queue
// until idle. The press comes with the shortcut check before it, as Qt
// delivers a typed key.
inline constexpr int kModShift = 1;
inline constexpr int kModCtrl = 2;
inline constexpr int kModAlt = 4;
// The Qt key of a virtual key (0 for none), and that of a key with this
// symbol on it (UTF-8, one character): its code point upper-cased, as Qt
// names character keys.
int QtKeyOf(WPARAM vk);
int QtKeyOfSymbol(const std::string& symbol);
void PressQtKey(int qtKey, int mods, const std::string& text);
void ReleaseQtKey(int qtKey, int mods, const std::string& text);
void TypeQtKey(int qtKey, int mods, const std::string& text);
// Text an input method commits (a dead key and its letter, a compose
// sequence), UTF-8, to where the keyboard is.
void CommitText(const std::string& text);
// Whether the window's menu bar has the keyboard (after Alt alone).
bool MenuBarHasTheKeys(HWND hWnd);
// Pixels of title `index` of the menu bar drawn in the highlight colour:
// none unless the title is lit.
int MenuBarTitleLitPixels(HWND hWnd, int index);

}   // namespace tlrx_test

// ---------------------------------------------------------------------------
// Menus, as the user sees them on a window's menu bar.
namespace tlrx_test {

struct MenuEntry {
  std::string text;   // as shown, with its "&" and any tab and key hint; "-" for a separator
  int depth;          // 0: on the bar; 1: in the popup of the last depth-0 entry
  bool enabled;
  bool checked;
  bool qtShortcut;   // Qt has a shortcut for it (the program's keys go through accelerators)
};
// The bar's entries, each popup's items after its title, in order; empty
// when the window has no menu bar.
std::vector<MenuEntry> MenuBarEntries(HWND hWnd);
// Chooses the first item whose text starts with `prefix`, as a click on it
// would (disabled items too: the platform decides what that does). False
// when there is no such item.
bool ChooseMenuItem(HWND hWnd, const std::string& prefix);

}   // namespace tlrx_test

// ---------------------------------------------------------------------------
// The picture menu (platform/picture.h): a right click, the menu's and the
// Save dialog's answers given in advance, and the clipboard's image.
namespace tlrx_test {

// Right button down and up at a client point, through the Qt widget.
void RightClick(HWND hWnd, int x, int y);
// The next picture menus take these choices (0 dismiss, 1 "Copy picture",
// 2 "Save picture..."), first in first out, chosen with the menu's keys;
// without one a menu is dismissed. The next save dialogs answer these
// paths, typed into the dialog's name box and saved ("" cancels): the
// dialog adds ".png" to a name without a dot, and when it asks whether to
// replace a file that is there, the answer is yes. A menu or dialog still
// up after its answer is closed with a line on standard error.
inline constexpr int kPictureMenuDismiss = 0;
inline constexpr int kPictureMenuCopy = 1;
inline constexpr int kPictureMenuSave = 2;
void AnswerNextPictureMenu(int choice);
void AnswerNextSaveDialog(const std::string& path);
// Picture menus opened since the platform was reset.
int PictureMenusShown();
// The clipboard's image as rows of 0x00RRGGBB pixels; false when the
// clipboard holds no image (it is emptied by ResetPlatform).
bool ClipboardPicture(int* width, int* height, std::vector<unsigned>* pixels);
// A picture file (PNG) as rows of 0x00RRGGBB pixels; false when it cannot
// be read.
bool ReadPicture(const std::string& path, int* width, int* height, std::vector<unsigned>* pixels);

}   // namespace tlrx_test
