// Keys after a menu of the menu bar was opened and closed: they reach the
// window with the focus again, through the real Qt menu bar and popups.
#include <iterator>

#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

// Opens and closes the menus of a window's menu bar with clicks and keys, then checks which
// messages reach the window for the keys typed afterwards. The fixture registers a resource table
// with two menus and a window class that names it, so the windows made here carry that bar. Each
// test brings the bar into a state, records while it types, and compares the key, character and
// command messages with an exact list, so a surplus message fails as surely as a missing one.
constexpr UINT kMenuId = 300;
constexpr UINT kExit = 258;
constexpr UINT kAbout = 260;

// Each title's items run up to its MENU_END. The tests address titles by position from 0: File is
// 0 and Help is 1.
const MENUROW kRows[] = {
    {MENU_POPUP, 0, "&File", 0}, {MENU_ITEM, kExit, "E&xit", 0},      {MENU_END, 0, nullptr, 0},
    {MENU_POPUP, 0, "&Help", 0}, {MENU_ITEM, kAbout, "&About...", 0}, {MENU_END, 0, nullptr, 0},
};
const MENURESOURCE kMenus[] = {{kMenuId, kRows, static_cast<int>(std::size(kRows))}};
// Only the menu pair is filled. Its count is written by hand, so a second entry in kMenus needs
// the 1 raised as well.
const RESOURCETABLES kTables = {kMenus,  1, nullptr, 0, nullptr, 0,
                                nullptr, 0, nullptr, 0, nullptr, 0};

class MenuKeysTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterResources(&kTables);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    // A class brush may be a system colour index plus one, which keeps index 0 apart from "no
    // brush".
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = MAKEINTRESOURCE(kMenuId);
    wc.lpszClassName = "MenuWindow";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    RegisterResources(nullptr);
    PlatformTest::TearDown();
  }
  HWND MakeMenuWindow() {
    HWND h = CreateWindow("MenuWindow", "Menu", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 1,
                          nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    // Whatever showing the window queues is delivered here, before a test starts recording.
    PumpMessages();
    return h;
  }
};

TEST_F(MenuKeysTest, KeysReachTheWindowAfterAMenuClosed) {
  enum class Close { Escape, EscapeThenClickOnTheClient, EscapeOnTheSecondMenu };
  for (Close how :
       {Close::Escape, Close::EscapeThenClickOnTheClient, Close::EscapeOnTheSecondMenu}) {
    SCOPED_TRACE(static_cast<int>(how));
    HWND h = MakeMenuWindow();
    ASSERT_NE(GetMenu(h), 0);
    ClickMenuBar(h, how == Close::EscapeOnTheSecondMenu ? 1 : 0);
    ASSERT_TRUE(IsMenuOpen());
    TypeKey(VK_ESCAPE, "\x1b");
    EXPECT_FALSE(IsMenuOpen());
    if (how == Close::EscapeThenClickOnTheClient) {
      Click(h, 50, 50);
      PumpMessages();
    }
    // Recording starts after the menu has closed, so the Escape that closed it is not in the list.
    StartRecordingMessages();
    TypeKey(VK_SPACE, " ");
    EXPECT_FALSE(IsMenuOpen());   // Space no longer opens File
    TypeKey('X', "x");
    const std::vector<Seen> expected = {
        {h, WM_KEYDOWN, VK_SPACE}, {h, WM_CHAR, ' '}, {h, WM_KEYDOWN, 'X'}, {h, WM_CHAR, 'x'}};
    // WM_COMMAND is let through the filter though none is expected: a key that still chose a menu
    // item would show up here.
    EXPECT_EQ(Only(StopRecordingMessages(), {WM_KEYDOWN, WM_CHAR, WM_COMMAND}), expected);
    EXPECT_EQ(GetFocus(), h);
    DestroyWindow(h);
    PumpMessages();
  }
}

TEST_F(MenuKeysTest, AClickOnTheWindowClosesTheMenuAndLeavesTheKeysThere) {
  HWND h = MakeMenuWindow();
  ClickMenuBar(h, 0);
  ASSERT_TRUE(IsMenuOpen());
  StartRecordingMessages();
  // The filter below drops mouse messages, so this test does not say whether the click itself
  // reaches the window.
  Click(h, 250, 150);   // well away from the open menu
  EXPECT_FALSE(IsMenuOpen());
  TypeKey('X', "x");
  const std::vector<Seen> expected = {{h, WM_KEYDOWN, 'X'}, {h, WM_CHAR, 'x'}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_KEYDOWN, WM_CHAR, WM_COMMAND}), expected);
}

TEST_F(MenuKeysTest, AnItemChosenWithTheKeysSendsItsCommandAndKeysFollowIt) {
  HWND h = MakeMenuWindow();
  ClickMenuBar(h, 1);
  ASSERT_TRUE(IsMenuOpen());
  StartRecordingMessages();
  TypeKey(VK_DOWN, "");   // the open menu takes the keys: its first item
  TypeKey(VK_RETURN, "\r");
  EXPECT_FALSE(IsMenuOpen());
  TypeKey('A', "a");
  // Down and Return leave no WM_KEYDOWN, because the open menu took them; the window sees only the
  // command, 260 in wParam.
  const std::vector<Seen> expected = {
      {h, WM_COMMAND, kAbout}, {h, WM_KEYDOWN, 'A'}, {h, WM_CHAR, 'a'}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_KEYDOWN, WM_CHAR, WM_COMMAND}), expected);
}

TEST_F(MenuKeysTest, AltAloneLightsTheFirstTitleAndTheArrowsOpenItsMenu) {
  HWND h = MakeMenuWindow();
  ASSERT_EQ(GetFocus(), h);
  EXPECT_EQ(MenuBarTitleLitPixels(h, 0), 0);
  // Press and release are separate steps here, so the bar can be checked while Alt is still down.
  PressQtKey(QtKeyOf(VK_MENU), kModAlt, "");
  EXPECT_FALSE(MenuBarHasTheKeys(h)) << "not before Alt is released";
  ReleaseQtKey(QtKeyOf(VK_MENU), 0, "");
  EXPECT_TRUE(MenuBarHasTheKeys(h));
  EXPECT_GT(MenuBarTitleLitPixels(h, 0), 0);
  EXPECT_EQ(MenuBarTitleLitPixels(h, 1), 0);
  StartRecordingMessages();
  TypeKey(VK_RIGHT, "");   // the keys move along the bar
  EXPECT_EQ(MenuBarTitleLitPixels(h, 0), 0);
  EXPECT_GT(MenuBarTitleLitPixels(h, 1), 0);
  TypeKey(VK_DOWN, "");   // opens Help
  ASSERT_TRUE(IsMenuOpen());
  TypeKey(VK_RETURN, "\r");   // its first item
  EXPECT_FALSE(IsMenuOpen());
  TypeKey('A', "a");
  const std::vector<Seen> expected = {
      {h, WM_COMMAND, kAbout}, {h, WM_KEYDOWN, 'A'}, {h, WM_CHAR, 'a'}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_KEYDOWN, WM_CHAR, WM_COMMAND}), expected);
}

TEST_F(MenuKeysTest, AltWithAnotherKeyBetweenLeavesTheKeysWithTheWindow) {
  HWND h = MakeMenuWindow();
  PressQtKey(QtKeyOf(VK_MENU), kModAlt, "");
  // F5 arrives while Alt is held, so the release that follows no longer counts as Alt alone and
  // the bar stays dark.
  TypeQtKey(QtKeyOf(VK_F5), kModAlt, "");
  ReleaseQtKey(QtKeyOf(VK_MENU), 0, "");
  EXPECT_FALSE(MenuBarHasTheKeys(h));
  EXPECT_EQ(MenuBarTitleLitPixels(h, 0), 0);
  StartRecordingMessages();
  TypeKey('X', "x");
  const std::vector<Seen> expected = {{h, WM_KEYDOWN, 'X'}, {h, WM_CHAR, 'x'}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_KEYDOWN, WM_CHAR, WM_COMMAND}), expected);
}

}   // namespace
}   // namespace tlrx_test
