// Windows: handles, words and properties, creation, sizes, the menu-bar
// slot, showing, timers in real time, and the owner-drawn button.
#include <QWidget>

#include <set>

#include "platform/window/window_shared.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

// Drives windows through the Windows calls and checks return values, delivered messages and drawn
// pixels. Tests that must answer messages put a lambda in Handlers().any, which sets *handled for
// what it takes and returns the reply. Only what happens between StartRecordingMessages and
// StopRecordingMessages is compared, so setup belongs before the start. Drawing that waits in the
// queue needs PumpMessages before its pixels or messages are looked at.
class WindowsTest : public PlatformTest {};

TEST_F(WindowsTest, HandlesAreSmallAndDistinct) {
  std::set<HWND> seen;
  HWND parent = MakeWindow();
  seen.insert(parent);
  for (int i = 0; i < 30; ++i) {
    HWND c = CreateWindow("BUTTON", "", WS_CHILD | BS_OWNERDRAW, 0, 0, 5, 5, parent, 0, 1, nullptr);
    ASSERT_NE(c, 0);
    // A handle has to fit 16 bits, because WM_COMMAND carries the button's handle in the low word
    // of lParam and a larger one would be cut there.
    EXPECT_LE(c, 0xFFFF);
    seen.insert(c);
  }
  // The parent and 30 children make 31. Nothing is destroyed in the loop, so a smaller set means
  // that two living windows share a handle.
  EXPECT_EQ(seen.size(), 31u);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  EXPECT_NE(pen, 0);
  EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(WindowsTest, WindowWordsHoldPointersWithinTheClassExtraBytes) {
  HWND h = MakeWindow();   // cbWndExtra 4: words at 0 and 2
  int object = 0;
  // A real address serves as the value, so a slot that kept only 16 bits of it would fail the
  // comparison below.
  const auto pointer = reinterpret_cast<std::uintptr_t>(&object);
  EXPECT_EQ(GetWindowWord(h, 0), 0u);
  // SetWindowWord returns the previous value, which is 0 for a word not yet written.
  EXPECT_EQ(SetWindowWord(h, 0, pointer), 0u);
  EXPECT_EQ(GetWindowWord(h, 0), pointer);
  EXPECT_EQ(SetWindowWord(h, 2, 42), 0u);
  EXPECT_EQ(GetWindowWord(h, 2), 42u);
  // With 4 extra bytes the valid indices are 0 and 2: 4 is just past the end, -2 lies before the
  // start, 1 falls between the words and 1000 is far outside.
  struct Row {
    int index;
  } outside[] = {{4}, {-2}, {1}, {1000}};
  for (const Row& r : outside) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(SetWindowWord(h, r.index, 9), 0u);
    EXPECT_EQ(GetWindowWord(h, r.index), 0u);
  }
  // Neither the write at index 2 nor the refused ones may touch the pointer at 0, though the
  // indices are only two apart.
  EXPECT_EQ(GetWindowWord(h, 0), pointer);
}

TEST_F(WindowsTest, PropertiesByNameAndAtom) {
  HWND h = MakeWindow();
  // All bits set shows that a property keeps the full width of a pointer.
  const std::uintptr_t big = ~std::uintptr_t{0};
  EXPECT_TRUE(SetProp(h, "Info", big));
  // MAKEINTATOM packs the number 12 into the name pointer itself, so it must be told apart from a
  // string and not be read as one.
  EXPECT_TRUE(SetProp(h, MAKEINTATOM(12), 5));
  EXPECT_EQ(GetProp(h, "Info"), big);
  EXPECT_EQ(GetProp(h, MAKEINTATOM(12)), 5u);
  EXPECT_EQ(GetProp(h, "Other"), 0u);
  EXPECT_EQ(RemoveProp(h, "Info"), big);
  EXPECT_EQ(GetProp(h, "Info"), 0u);
}

TEST_F(WindowsTest, CreateSendsCreateStructAndMinusOneFails) {
  int param = 0;
  void* seenParam = nullptr;
  LRESULT answer = 0;
  // The lambda captures answer by reference, so the same handler accepts the first window with 0
  // and refuses the second once answer is -1.
  Handlers().any = [&](HWND, UINT msg, WPARAM, LPARAM lParam, bool* handled) -> LRESULT {
    if (msg != WM_CREATE) return 0;
    *handled = true;
    seenParam = reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams;
    return answer;
  };
  HWND ok = CreateWindow(kTestClass, "t", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1, &param);
  EXPECT_NE(ok, 0);
  EXPECT_EQ(seenParam, &param);

  answer = -1;
  StartRecordingMessages();
  HWND failed = CreateWindow(kTestClass, "t", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1,
                             nullptr);
  EXPECT_EQ(failed, 0);
  std::vector<Delivered> all = StopRecordingMessages();
  // Two entries at least, so that front and back exist and are different messages.
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all.front().message, WM_CREATE);
  EXPECT_EQ(all.back().message, WM_DESTROY);
  // The failed call returned 0, so the handle comes from the recording. It was valid while
  // WM_CREATE ran and must be dead afterwards.
  EXPECT_FALSE(IsWindow(all.front().hwnd));
  EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 1, 1, 0, 0, 1, nullptr), 0);
}

TEST_F(WindowsTest, ClientRectStartsAtZeroAndEverySizeChangeSendsWmSize) {
  HWND h = MakeWindow(200, 120);
  RECT r;
  GetClientRect(h, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 120);
  StartRecordingMessages();
  ResizeClient(h, 320, 124);
  ResizeClient(h, 320, 124);   // no change, no message
  ResizeClient(h, 100, 50);
  std::vector<Delivered> sizes;
  for (const Delivered& d : StopRecordingMessages())
    if (d.message == WM_SIZE) sizes.push_back(d);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
  // MAKELPARAM puts the width in the low word and the height in the high word: 124 * 65536 + 320 =
  // 8126784.
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(320, 124));
  EXPECT_EQ(sizes[1].lParam, MAKELPARAM(100, 50));
  EXPECT_EQ(Surface(h).size(), QSize(100, 50));
  GetClientRect(h, &r);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
}

TEST_F(WindowsTest, MenuBarSitsAboveTheClientArea) {
  HWND h = MakeWindow(200, 120);
  RECT before;
  GetClientRect(h, &before);
  auto* bar = new QWidget;
  constexpr int kBarHeight = 20;
  bar->setFixedHeight(kBarHeight);
  platform_set_menu_bar(h, bar);
  RECT after;
  GetClientRect(h, &after);
  // The bar's height is in Qt's units and the client rectangle in device pixels, hence the factor:
  // at a ratio of 2 the bar's 20 units take 40 pixels. The widget's geometry below is in Qt's
  // units again and needs none.
  const int dpr = qRound(platform_widget(h)->devicePixelRatioF());
  EXPECT_EQ(after.bottom, before.bottom - kBarHeight * dpr);
  EXPECT_EQ(platform_widget(h)->geometry().top(), kBarHeight);
}

TEST_F(WindowsTest, FirstShowDrawsTheFrameTakesTheFocusAndPaints) {
  HWND h = CreateWindow(kTestClass, "t", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1, nullptr);
  ASSERT_NE(h, 0);
  // WS_OVERLAPPEDWINDOW does not include WS_VISIBLE, so the window starts hidden and its first
  // show can be recorded.
  EXPECT_FALSE(IsWindowVisible(h));
  StartRecordingMessages();
  ShowWindow(h, SW_SHOWNORMAL);
  // UpdateWindow sends WM_PAINT directly, so the paint is in the recording without a PumpMessages.
  UpdateWindow(h);
  // The order counts: the frame is drawn before the focus arrives, and the erasing follows
  // WM_PAINT because it happens while that message is being handled. The 1 with WM_NCPAINT means
  // the whole frame.
  const std::vector<Seen> expected = {{h, WM_SHOWWINDOW, TRUE},
                                      {h, WM_NCPAINT, 1},
                                      {h, WM_SETFOCUS, 0},
                                      {h, WM_PAINT, 0},
                                      {h, WM_ERASEBKGND, 0}};
  auto seen = Only(StopRecordingMessages(),
                   {WM_SHOWWINDOW, WM_NCPAINT, WM_SETFOCUS, WM_PAINT, WM_ERASEBKGND});
  // WM_ERASEBKGND carries the paint's context in wParam.
  ASSERT_EQ(seen.size(), expected.size());
  seen.back().wParam = 0;
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(WindowsTest, TimerComesAtItsPeriod) {
  HWND h = MakeWindow();
  constexpr UINT kPeriodMs = 20;
  ASSERT_EQ(SetTimer(h, 1, kPeriodMs, nullptr), 1u);
  MSG msg{};
  int timers = 0;
  // GetMessage blocks until something arrives, so the three ticks take about 60 ms of real time.
  // It returns 0 on WM_QUIT, which also ends the loop.
  while (timers < 3 && GetMessage(&msg, 0, 0, 0)) {
    if (msg.message == WM_TIMER) {
      EXPECT_EQ(msg.hwnd, h);
      EXPECT_EQ(msg.wParam, 1);
      ++timers;
    }
    DispatchMessage(&msg);
  }
  EXPECT_EQ(timers, 3);
  EXPECT_TRUE(KillTimer(h, 1));
  // The first KillTimer removed the timer, so a second finds nothing and says so.
  EXPECT_FALSE(KillTimer(h, 1));
}

TEST_F(WindowsTest, OwnerDrawnButtonIsDrawnByItsParentOnItsOwnSurface) {
  HWND parent = MakeWindow(200, 120);
  constexpr UINT kId = 0;
  // Made without WS_VISIBLE, so that the handler is in place before the first WM_DRAWITEM comes.
  HWND button = CreateWindow("BUTTON", "Go", WS_CHILD | BS_OWNERDRAW, 20, 30, 40, 24, parent, kId,
                             1, nullptr);
  ASSERT_NE(button, 0);
  std::vector<DRAWITEMSTRUCT> items;
  Handlers().any = [&items](HWND, UINT msg, WPARAM, LPARAM lParam, bool* handled) -> LRESULT {
    if (msg != WM_DRAWITEM) return 0;
    *handled = true;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // The structure is copied because lParam points to it only for the duration of the message.
    items.push_back(*dis);
    if (dis->itemAction == ODA_DRAWENTIRE)
      FillRect(dis->hDC, &dis->rcItem, GetStockObject(BLACK_BRUSH));
    // Inverting twice restores the picture: the press turns black to white and the release turns
    // it back, which the pixel checks below rely on.
    if (dis->itemAction == ODA_SELECT) InvertRect(dis->hDC, &dis->rcItem);
    return 1;
  };
  ShowWindow(button, SW_SHOW);
  PumpMessages();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].CtlType, ODT_BUTTON);
  EXPECT_EQ(items[0].itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(items[0].hwndItem, button);
  EXPECT_EQ(items[0].rcItem.right, 40);
  EXPECT_EQ(items[0].rcItem.bottom, 24);
  // Opposite corners of the 40 by 24 item: (0, 0) and (39, 23) are the first and last pixels that
  // the exclusive right and bottom edges allow.
  EXPECT_EQ(PixelAt(button, 0, 0), 0x000000u);
  EXPECT_EQ(PixelAt(button, 39, 23), 0x000000u);
  // The point (25, 35) in the parent is (5, 5) in the button, which sits at (20, 30). Black here
  // would mean that the button drew on its parent's surface.
  EXPECT_EQ(PixelAt(parent, 25, 35), 0xFFFFFFu);   // the parent's own pixels are untouched

  items.clear();
  StartRecordingMessages();
  MouseDown(button, 5, 5);
  PumpMessages();
  EXPECT_EQ(PixelAt(button, 5, 5), 0xFFFFFFu);   // pressed: inverted
  MouseUp(button, 5, 5);
  PumpMessages();
  EXPECT_EQ(PixelAt(button, 5, 5), 0x000000u);
  std::vector<Delivered> all = StopRecordingMessages();
  std::vector<UINT> actions;
  for (const DRAWITEMSTRUCT& d : items) actions.push_back(d.itemAction);
  // The press gives the button the focus and then selects it, and the release deselects it. No
  // ODA_DRAWENTIRE may come between, as it would paint over the inversion.
  EXPECT_EQ(actions, (std::vector<UINT>{ODA_FOCUS, ODA_SELECT, ODA_SELECT}));
  ASSERT_GE(items.size(), 3u);
  EXPECT_NE(items[1].itemState & ODS_SELECTED, 0u);
  EXPECT_EQ(items[2].itemState & ODS_SELECTED, 0u);
  int commands = 0;
  for (const Delivered& d : all) {
    if (d.message != WM_COMMAND) continue;
    ++commands;
    EXPECT_EQ(d.hwnd, parent);
    EXPECT_EQ(d.wParam, kId);
    // The id travels alone in wParam, while lParam holds the button's handle in its low word and
    // the notification code above it.
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(d.lParam)), button);
  }
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(GetFocus(), button);
}

TEST_F(WindowsTest, ReleaseOutsideTheButtonIsNoClick) {
  HWND parent = MakeWindow(200, 120);
  HWND button = CreateWindow("BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 20, 30, 40, 24,
                             parent, 0, 1, nullptr);
  // The first paint is taken out of the queue before the recording starts.
  PumpMessages();
  StartRecordingMessages();
  MouseDown(button, 5, 5);
  // The button is 40 wide, so x = 60 is outside it. The release still goes to the button, as it
  // does for a window that has captured the mouse.
  MouseUp(button, 60, 5);
  PumpMessages();
  EXPECT_TRUE(Only(StopRecordingMessages(), {WM_COMMAND}).empty());
}

// A resize keeps the surface's old pixels at the top left until the next
// paint; an owner whose shape leaves parts of the item undrawn (a rounded
// key its corners) must find the background there once the paint erased,
// not a piece of the larger picture it drew before.
TEST_F(WindowsTest, WhatAnOwnerLeavesUndrawnIsTheBackgroundAfterAResize) {
  constexpr int kInset = 2;   // the owner's box leaves this much of every edge
  struct Case {
    const char* name;
    int fromWidth, fromHeight, toWidth, toHeight;
  };
  const Case kCases[] = {
      {"smaller", 40, 24, 30, 18},       {"one pixel smaller", 40, 24, 39, 23},
      {"narrower only", 40, 24, 33, 24}, {"larger", 30, 18, 40, 24},
      {"the same size", 40, 24, 40, 24},
  };
  HWND parent = MakeWindow(200, 120);
  Handlers().any = [](HWND, UINT msg, WPARAM, LPARAM lParam, bool* handled) -> LRESULT {
    if (msg != WM_DRAWITEM) return 0;
    *handled = true;
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // The fields of RECT are 16 bits wide while the sums are int, and braces do not allow
    // narrowing without a cast. A 40 by 24 item gives the box (2, 2) to (38, 22).
    const RECT box{static_cast<std::int16_t>(dis->rcItem.left + kInset),
                   static_cast<std::int16_t>(dis->rcItem.top + kInset),
                   static_cast<std::int16_t>(dis->rcItem.right - kInset),
                   static_cast<std::int16_t>(dis->rcItem.bottom - kInset)};
    FillRect(dis->hDC, &box, GetStockObject(BLACK_BRUSH));
    return 1;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HWND button = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10,
                               c.fromWidth, c.fromHeight, parent, 0, 1, nullptr);
    // The reference picture: a button made at the target size, which has never been resized. At x
    // = 100 it stays clear of the other one.
    HWND fresh = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 100, 10,
                              c.toWidth, c.toHeight, parent, 0, 1, nullptr);
    PumpMessages();
    // Makes sure that there is an old black picture to leave traces; without it the checks after
    // the move would prove nothing.
    ASSERT_EQ(PixelAt(button, kInset, kInset), 0x000000u);
    // As the panel's layout does it: the buttons moved without a repaint
    // of their own, then the parent's whole client invalidated with erasing.
    MoveWindow(button, 12, 14, c.toWidth, c.toHeight, FALSE);
    InvalidateRect(parent, nullptr, TRUE);
    PumpMessages();
    const SurfacePixels moved = PixelsOf(button);
    EXPECT_EQ(moved.width, c.toWidth);
    EXPECT_EQ(moved.height, c.toHeight);
    // In the "smaller" case this is (29, 17), which was inside the old black box ending at (38,
    // 22). Only erasing can have made it white.
    EXPECT_EQ(PixelAt(button, c.toWidth - 1, c.toHeight - 1), 0xFFFFFFu);
    EXPECT_TRUE(moved == PixelsOf(fresh)) << "the resized button differs from one made at its size";
    // Both buttons go before the next case, which places its own at the same positions.
    DestroyWindow(button);
    DestroyWindow(fresh);
  }
}

TEST_F(WindowsTest, HidingTheFocusWindowGivesTheFocusToItsParent) {
  HWND parent = MakeWindow();
  HWND button = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 10, 10,
                             parent, 0, 1, nullptr);
  SetFocus(button);
  ShowWindow(button, SW_HIDE);
  EXPECT_EQ(GetFocus(), parent);
}

TEST_F(WindowsTest, DestroyingAParentDestroysItsChildrenAfterIt) {
  HWND parent = MakeWindow();
  HWND child = CreateWindow(kTestClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 0, 1,
                            nullptr);
  // The running timer and the posted message give the child something pending, which its
  // destruction has to take along.
  SetTimer(child, 1, 1000, nullptr);
  PostMessage(child, WM_USER, 0, 0);
  StartRecordingMessages();
  EXPECT_TRUE(DestroyWindow(parent));
  // The parent hears of its end first, while the child has not yet had its own WM_DESTROY.
  const std::vector<Seen> expected = {{parent, WM_DESTROY, 0}, {child, WM_DESTROY, 0}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_DESTROY}), expected);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(PumpMessages(), 0);   // nothing left for the dead windows
}

}   // namespace
}   // namespace tlrx_test

namespace tlrx_test {
namespace {

TEST_F(WindowsTest, RestoringFromMinimisedRedrawsTheFrameAndRepaints) {
  HWND h = MakeWindow(200, 120);
  StartRecordingMessages();
  // The state is changed on the Qt widget, as a window system would do it, and not through
  // ShowWindow. Pumping after each change keeps the two apart.
  platform_frame_widget(h)->setWindowState(Qt::WindowMinimized);
  PumpMessages();
  platform_frame_widget(h)->setWindowState(Qt::WindowNoState);
  PumpMessages();
  // Minimising brings only WM_SIZE; the frame and the client are drawn again after the restore,
  // the frame first.
  const std::vector<Seen> expected = {{h, WM_SIZE, SIZE_MINIMIZED},
                                      {h, WM_SIZE, SIZE_RESTORED},
                                      {h, WM_NCPAINT, 1},
                                      {h, WM_PAINT, 0}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_SIZE, WM_NCPAINT, WM_PAINT}), expected);
}

}   // namespace
}   // namespace tlrx_test
