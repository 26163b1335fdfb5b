// The queue's order, SendMessage nesting, PeekMessage's yield, quitting,
// TranslateMessage's characters, the key state and where keys go.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

#include "platform/window/window_shared.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

// Puts work into the message queue by posting, invalidating, firing timers and feeding in Qt keys,
// clicks and focus changes, then checks what comes out, in which order and with which wParam.
// Tests pump the queue dry or take single messages with PeekMessage and GetMessage; a handler set
// through Handlers() can watch messages or answer them in place of the default. Recorded messages
// are filtered to the kinds under test and compared as whole lists, so order, number and receiver
// all count.
constexpr UINT kFirst = WM_USER + 1;
constexpr UINT kSecond = WM_USER + 2;
constexpr UINT kTimerId = 7;
constexpr UINT kLongPeriodMs = 100000;   // never elapses during a test

class MessagesTest : public PlatformTest {};

TEST_F(MessagesTest, PostedFirstInFirstOutThenPaintThenOneTimerEach) {
  HWND h = MakeWindow();
  ASSERT_EQ(SetTimer(h, kTimerId, kLongPeriodMs, nullptr), kTimerId);
  ASSERT_EQ(SetTimer(h, kTimerId + 1, kLongPeriodMs, nullptr), kTimerId + 1);
  // The higher id falls due first, so sorting by id and sorting by due time would give different
  // lists; the expected one has kTimerId + 1 before kTimerId.
  FireTimer(h, kTimerId + 1);
  FireTimer(h, kTimerId);
  FireTimer(h, kTimerId);   // due twice: still one message
  // The window is invalidated before the two posts, yet its paint is expected after them: a paint
  // waits until no posted message is left.
  InvalidateRect(h, nullptr, FALSE);
  PostMessage(h, kFirst, 1, 0);
  PostMessage(h, kSecond, 2, 0);
  StartRecordingMessages();
  PumpMessages();
  const std::vector<Seen> expected = {
      {h, kFirst, 1},          {h, kSecond, 2}, {h, WM_PAINT, 0}, {h, WM_TIMER, kTimerId + 1},
      {h, WM_TIMER, kTimerId},
  };
  EXPECT_EQ(Only(StopRecordingMessages(), {kFirst, kSecond, WM_PAINT, WM_TIMER}), expected);
}

TEST_F(MessagesTest, InputTakesItsPlaceAmongPostedMessages) {
  HWND h = MakeWindow();
  PostMessage(h, kFirst, 0, 0);
  // Nothing is pumped between the posts and the click, so the list shows where input queues up.
  // The wParam holds the buttons down after the event: MK_LBUTTON for the press, 0 for the
  // release.
  Click(h, 10, 20);
  PostMessage(h, kSecond, 0, 0);
  StartRecordingMessages();
  PumpMessages();
  const std::vector<Seen> expected = {
      {h, kFirst, 0}, {h, WM_LBUTTONDOWN, MK_LBUTTON}, {h, WM_LBUTTONUP, 0}, {h, kSecond, 0}};
  std::vector<Delivered> all = StopRecordingMessages();
  EXPECT_EQ(Only(all, {kFirst, kSecond, WM_LBUTTONDOWN, WM_LBUTTONUP}), expected);
  for (const Delivered& d : all)
    if (d.message == WM_LBUTTONDOWN) {
      // The position is packed with x in the low word and y in the high word: 20 * 65536 + 10 =
      // 1310730.
      EXPECT_EQ(d.lParam, MAKELPARAM(10, 20));
    }
}

TEST_F(MessagesTest, SendMessageRunsNestedHandlersBeforeReturning) {
  HWND h = MakeWindow();
  // With 5 sent, the first handler sends 6 on, the nested call returns that 6, and the outer one
  // adds 100, giving 106. The sum can only come out if the nested handler has finished before
  // SendMessage returns.
  Handlers().any = [](HWND hWnd, UINT msg, WPARAM wParam, LPARAM, bool* handled) -> LRESULT {
    if (msg == kFirst) {
      *handled = true;
      return SendMessage(hWnd, kSecond, static_cast<WPARAM>(wParam + 1), 0) + 100;
    }
    if (msg == kSecond) {
      *handled = true;
      return static_cast<LRESULT>(wParam);
    }
    return 0;
  };
  StartRecordingMessages();
  EXPECT_EQ(SendMessage(h, kFirst, 5, 0), 106);
  const std::vector<Seen> expected = {{h, kFirst, 5}, {h, kSecond, 6}};
  EXPECT_EQ(Only(StopRecordingMessages(), {kFirst, kSecond}), expected);
  EXPECT_EQ(SendMessage(0x7777, kFirst, 0, 0), 0);   // no such window
}

TEST_F(MessagesTest, PeekNoRemoveLeavesTheMessage) {
  HWND h = MakeWindow();
  PostMessage(h, kFirst, 3, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, kFirst);
  // The second peek must find the same message again, and GetMessage after it still gets it with
  // its wParam of 3.
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, kFirst);
  EXPECT_EQ(msg.wParam, 3);
}

TEST_F(MessagesTest, PeekCountsPaintsDueTimersAndUnreadInput) {
  HWND h = MakeWindow();
  struct Row {
    const char* what;
    std::function<void()> make;
    UINT expected;
  };
  const Row rows[] = {
      {"paint", [h] { InvalidateRect(h, nullptr, FALSE); }, WM_PAINT},
      {"timer",
       [h] {
         SetTimer(h, kTimerId, kLongPeriodMs, nullptr);
         FireTimer(h, kTimerId);
       },
       WM_TIMER},
      {"unread Qt input",
       [h] {
         QWidget* w = platform_widget(h);
         // Qt takes ownership of a posted event, so it is not deleted here. It waits in Qt's own
         // queue, not yet a window message, and PeekMessage has to fetch it from there.
         QCoreApplication::postEvent(
             w,
             new QMouseEvent(QEvent::MouseButtonPress, QPointF(3, 4), w->mapToGlobal(QPointF(3, 4)),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
       },
       WM_LBUTTONDOWN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // PM_NOREMOVE leaves each row's message waiting, so it is cleared before the next row; a paint
    // left over from the first row would otherwise be found ahead of the timer.
    PumpMessages();
    row.make();
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, row.expected);
    EXPECT_EQ(msg.hwnd, h);
  }
}

TEST_F(MessagesTest, PeekWithNothingWaitingYieldsUntilTheNextEvent) {
  HWND h = MakeWindow();
  // The message is posted by a Qt event that comes 30 ms from now; a poll
  // loop must wait for it inside PeekMessage instead of spinning.
  QTimer::singleShot(30, [h] { PostMessage(h, kFirst, 0, 0); });
  // Counts the peeks that answered no. The limit of 1000 ends the loop if the message never turns
  // up, and at most one such answer is accepted.
  int polls = 0;
  MSG msg{};
  while (!PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE) && polls < 1000) ++polls;
  EXPECT_LE(polls, 1);
  EXPECT_EQ(msg.message, kFirst);
}

TEST_F(MessagesTest, PeekWithNothingWaitingAnswersNo) {
  MakeWindow();
  MSG msg{};
  // The other side of the yield: with no event on its way, PeekMessage must still come back with a
  // no instead of waiting for good.
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
}

TEST_F(MessagesTest, GetMessageReturnsZeroForQuitWithItsCode) {
  HWND h = MakeWindow();
  PostMessage(h, kFirst, 0, 0);
  // Quitting does not overtake what was posted earlier: the first GetMessage still delivers
  // kFirst. The second returns zero but fills in msg all the same, with the exit code 4 in wParam.
  PostQuitMessage(4);
  MSG msg{};
  EXPECT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, kFirst);
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 4);
}

// One key press as Qt reports it, the key together with its text, and the character that should
// come of it.
struct CharRow {
  WPARAM vk;
  const char* text;
  bool shift;
  bool ctrl;
  int expected;   // -1: no WM_CHAR
};
// The text alone does not decide the character. Shift+Tab and Ctrl+Z come with empty text and
// still type 0x09 and 0x1A (Z is 0x5A, and its low five bits are 0x1A), while Delete comes with
// the text 0x7F and types nothing.
constexpr CharRow kCharRows[] = {
    {'A', "a", false, false, 'a'},
    {'A', "A", true, false, 'A'},
    {'7', "7", false, false, '7'},
    {VK_SPACE, " ", false, false, ' '},
    {VK_RETURN, "\r", false, false, 0x0D},
    {VK_BACK, "\b", false, false, 0x08},
    {VK_TAB, "\t", false, false, 0x09},
    {VK_TAB, "", true, false, 0x09},
    {VK_ESCAPE, "\x1b", false, false, 0x1B},
    {'C', "\x03", false, true, 0x03},
    {'Z', "", false, true, 0x1A},
    {'A', "\x01", false, true, 0x01},
    {VK_DELETE, "\x7f", false, false, -1},
    {VK_LEFT, "", false, false, -1},
    {VK_F1, "", false, false, -1},
    {VK_F15, "", false, false, -1},
    {VK_PRIOR, "", false, false, -1},
    {VK_SHIFT, "", true, false, -1},
};

TEST_F(MessagesTest, TranslateMessageMakesTheOldCharacters) {
  HWND h = MakeWindow();
  for (const CharRow& row : kCharRows) {
    SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << row.vk);
    StartRecordingMessages();
    KeyDown(h, row.vk, row.text, row.shift, row.ctrl);
    PumpMessages();
    std::vector<Seen> expected = {{h, WM_KEYDOWN, row.vk}};
    // A row with -1 adds nothing, so its list is the key-down alone and a stray WM_CHAR fails it.
    if (row.expected >= 0) expected.push_back({h, WM_CHAR, static_cast<WPARAM>(row.expected)});
    EXPECT_EQ(Only(StopRecordingMessages(), {WM_KEYDOWN, WM_CHAR}), expected);
  }
}

TEST_F(MessagesTest, KeysWithNoVirtualKeyOfTheirOwnStillTypeTheirCharacter) {
  // Qt key, modifiers, text -> the messages, key-down first and its
  // character next, as Windows-1252 bytes.
  const struct {
    const char* symbol;
    int mods;
    const char* text;
    // The two lists run in parallel and need equal lengths, since the loop below indexes both by
    // the size of this one. Ctrl keeps the low five bits of the symbol: '[' is 0x5B and gives
    // 0x1B, '@' is 0x40 and gives 0x00.
    std::vector<UINT> messages;
    std::vector<WPARAM> wParams;
  } kRows[] = {
      {"!", kModShift, "!", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, {VK_PACKET, '!', VK_PACKET}},
      {"[", kModCtrl, "", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, {VK_PACKET, 0x1B, VK_PACKET}},
      {"@",
       kModCtrl | kModShift,
       "",
       {WM_KEYDOWN, WM_CHAR, WM_KEYUP},
       {VK_PACKET, 0x00, VK_PACKET}},
      {"€", 0, "€", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, {VK_PACKET, 0x80, VK_PACKET}},
      {"é", 0, "é", {WM_KEYDOWN, WM_CHAR, WM_KEYUP}, {VK_PACKET, 0xE9, VK_PACKET}},
      {"中", 0, "中", {}, {}},   // nothing to type, no key of the tables: nothing at all
      {"!",
       kModAlt,
       "!",
       {WM_SYSKEYDOWN, WM_SYSKEYDOWN + 2, WM_SYSKEYUP},
       {VK_PACKET, '!', VK_PACKET}},
  };
  HWND h = MakeWindow();
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.symbol);
    StartRecordingMessages();
    TypeQtKey(QtKeyOfSymbol(row.symbol), row.mods, row.text);
    std::vector<Seen> expected;
    for (std::size_t i = 0; i < row.messages.size(); ++i)
      expected.push_back({h, row.messages[i], row.wParams[i]});
    // WM_SYSKEYDOWN + 2 is WM_SYSCHAR, the character message of a key typed with Alt. Plain and
    // system kinds are both let through, so a key reported as the wrong kind fails.
    EXPECT_EQ(Only(StopRecordingMessages(),
                   {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYDOWN + 2}),
              expected);
  }
}

TEST_F(MessagesTest, TheMenuKeyAsksForTheContextMenuFromTheKeys) {
  HWND h = MakeWindow();
  HWND button = CreateWindow("BUTTON", "B", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, h, 0, 1, nullptr);
  ASSERT_NE(button, 0);
  PumpMessages();
  StartRecordingMessages();
  // The request follows the key-up and names the window itself in wParam; no WM_CHAR may appear.
  TypeQtKey(QtKeyOf(VK_APPS), 0, "");
  // A child's context menu goes to its parent.
  SendMessage(button, WM_CONTEXTMENU, button, -1);
  const std::vector<Seen> expected = {{h, WM_KEYDOWN, VK_APPS},
                                      {h, WM_KEYUP, VK_APPS},
                                      {h, WM_CONTEXTMENU, h},
                                      {button, WM_CONTEXTMENU, button},
                                      {h, WM_CONTEXTMENU, button}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_CONTEXTMENU}),
            expected);
}

TEST_F(MessagesTest, KeyStateIsThatOfTheMessageBeingHandled) {
  HWND h = MakeWindow();
  std::vector<bool> shiftSeen;
  Handlers().any = [&shiftSeen](HWND, UINT msg, WPARAM, LPARAM, bool*) -> LRESULT {
    if (msg == WM_KEYDOWN) shiftSeen.push_back(GetKeyState(VK_SHIFT) < 0);
    return 0;
  };
  // Both keys are queued before either is handled. A state read at handling time would be the same
  // for both; the expected true, then false shows that it travels with each message.
  KeyDown(h, VK_PRIOR, "", true);
  KeyDown(h, VK_PRIOR, "", false);
  PumpMessages();
  EXPECT_EQ(shiftSeen, (std::vector<bool>{true, false}));
}

TEST_F(MessagesTest, KeysGoToTheWindowWithTheFocus) {
  HWND main = MakeWindow();
  HWND button = CreateWindow("BUTTON", "B", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 20, 20,
                             main, 0, 1, nullptr);
  ASSERT_NE(button, 0);
  PumpMessages();
  StartRecordingMessages();
  SetFocus(button);
  // Both keys are fed in at the main window; the focus alone decides who gets them, so 'A' ends up
  // at the button.
  KeyDown(main, 'A', "a");
  PumpMessages();
  SetFocus(main);
  KeyDown(main, 'B', "b");
  PumpMessages();
  // The window losing the focus hears of it first, with the new owner in wParam; then the new
  // owner is told, with the old one in wParam.
  const std::vector<Seen> expected = {
      {main, WM_KILLFOCUS, button}, {button, WM_SETFOCUS, main},  {button, WM_KEYDOWN, 'A'},
      {button, WM_CHAR, 'a'},       {button, WM_KILLFOCUS, main}, {main, WM_SETFOCUS, button},
      {main, WM_KEYDOWN, 'B'},      {main, WM_CHAR, 'b'},
  };
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_SETFOCUS, WM_KILLFOCUS, WM_KEYDOWN, WM_CHAR}),
            expected);
}

TEST_F(MessagesTest, FocusFromQtIsPosted) {
  HWND h = MakeWindow();
  // Starts with no focus at all, so that FocusIn is a real change and the WM_SETFOCUS names 0 as
  // the previous owner.
  SetFocus(0);
  StartRecordingMessages();
  FocusIn(h);
  // GetFocus already answers with the new window before the test pumps the queue.
  EXPECT_EQ(GetFocus(), h);
  FocusOut(h);
  PumpMessages();
  const std::vector<Seen> expected = {{h, WM_SETFOCUS, 0}, {h, WM_KILLFOCUS, 0}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_SETFOCUS, WM_KILLFOCUS}), expected);
  EXPECT_EQ(GetFocus(), 0);
}

TEST_F(MessagesTest, CloseButtonAsksTheWindowAndDefaultDestroys) {
  HWND h = MakeWindow();
  bool refuse = true;
  // Setting handled for WM_CLOSE keeps the default, which destroys the window, from running. The
  // flag is captured by reference, so clearing it below lets the second close through the same
  // handler.
  Handlers().any = [&refuse](HWND, UINT msg, WPARAM, LPARAM, bool* handled) -> LRESULT {
    *handled = msg == WM_CLOSE && refuse;
    return 0;
  };
  CloseButton(h);
  PumpMessages();
  EXPECT_TRUE(IsWindow(h));
  // Qt must not hide the frame by itself either when the close is refused.
  EXPECT_TRUE(platform_frame_widget(h)->isVisible());

  refuse = false;
  StartRecordingMessages();
  CloseButton(h);
  PumpMessages();
  const std::vector<Seen> expected = {{h, WM_CLOSE, 0}, {h, WM_DESTROY, 0}};
  EXPECT_EQ(Only(StopRecordingMessages(), {WM_CLOSE, WM_DESTROY}), expected);
  EXPECT_FALSE(IsWindow(h));
}

}   // namespace
}   // namespace tlrx_test
