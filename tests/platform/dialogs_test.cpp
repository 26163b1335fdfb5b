// Modal dialogs from a template of the test's own, answered through the
// test hooks: layout in dialog units, Tab order, Enter, Escape and the close
// button, combo box messages, control texts, the message order of the
// dialog procedure, the owner's messages while the dialog is up, a bitmap
// painted with BitBlt, icons and accessible names.
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window/window_shared.h"
#include "tests/platform/platform_fixture.h"

namespace tlrx_test {
namespace {

// ---------------------------------------------------------------------------
// The test's resources
// ---------------------------------------------------------------------------
constexpr UINT kDialogId = 700;
// No row of kDialogs carries this id, so asking for it takes the missing-template path. A template
// registered under 701 would defeat AMissingTemplateOrProcedureGivesMinusOne.
constexpr UINT kMissingDialogId = 701;
constexpr UINT kBitmapId = 710;
// This bitmap is registered, but with rows that don't match its width. It tests the malformed
// case, while the unregistered id 999 tests the missing one.
constexpr UINT kBrokenBitmapId = 711;
constexpr UINT kIconId = 720;
constexpr int kGroup = -1;
constexpr int kLabel = 601;
constexpr int kCombo = 602;
constexpr int kNote = 603;
constexpr int kLine = 604;
constexpr int kIcon = 605;
constexpr int kOther = 606;

// Row order is the Tab order: the rows with WS_TABSTOP come as combo box, OK, Cancel, Other, and
// the first of them gets the initial focus. The positions and sizes are repeated in the cases of
// the layout test, so a change here needs the same change there.
const DLGITEMROW kItems[] = {
    //  kind                  id       text          x    y    cx   cy  style
    {DLGITEM_GROUPBOX, kGroup, "&Group:", 4, 6, 100, 40, 0},
    {DLGITEM_TEXT, kLabel, "&Choice:", 10, 20, 36, 10, SS_RIGHT},
    {DLGITEM_COMBOBOX, kCombo, nullptr, 50, 18, 48, 40,
     CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_TABSTOP},
    {DLGITEM_TEXT, kNote, "Note %d", 10, 50, 80, 10, SS_LEFT},
    {DLGITEM_FRAME, kLine, nullptr, 4, 62, 150, 1, SS_BLACKRECT},
    {DLGITEM_ICON, kIcon, MAKEINTRESOURCE(kIconId), 110, 62, 18, 20, SS_ICON},
    {DLGITEM_DEFPUSHBUTTON, IDOK, "OK", 120, 6, 40, 14, WS_TABSTOP},
    {DLGITEM_PUSHBUTTON, IDCANCEL, "Cancel", 120, 24, 40, 14, WS_TABSTOP},
    {DLGITEM_PUSHBUTTON, kOther, "&Other", 120, 42, 40, 14, WS_TABSTOP},
};

// The client area is 170 by 90 dialog units in 8 point "Helv". The tests expect that face to come
// out as Liberation Sans, which BaseUnits() measures at the same point size.
const DIALOGRESOURCE kDialogs[] = {
    {kDialogId, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 20, 170, 90, "Test Dialog",
     "Helv", 8, kItems, static_cast<int>(std::size(kItems))},
};

// Every palette entry once in the first two rows.
const char* const kPictureRows[] = {"01234567", "89ABCDEF", "FEDCBA98", "76543210"};
// The first row has seven characters where the bitmap's width says eight. That one short row is
// the only difference from kPictureRows.
const char* const kBrokenRows[] = {"0123456", "89ABCDEF", "FEDCBA98", "76543210"};
// The sixteen colours all differ, so a pixel drawn from the wrong index shows up as a wrong
// colour. The last entry is one step short of pure white and can be told from it.
const COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 254),
};
// Each string in kPictureRows must be this long. The blit test walks every column and row up to
// these two sizes through PaletteAt().
constexpr int kPictureWidth = 8;
constexpr int kPictureHeight = 4;
// Half the picture's width and all of its height. The icon test's "every second column, every row"
// depends on that relation.
constexpr int kIconSide = 4;
const BITMAPRESOURCE kBitmaps[] = {
    {kBitmapId, kPictureWidth, kPictureHeight, kPictureRows, kPalette},
    {kBrokenBitmapId, kPictureWidth, kPictureHeight, kBrokenRows, kPalette},
};
const ICONRESOURCE kIcons[] = {{kIconId, kBitmapId, kIconSide}};

// The first three table and count pairs are empty, as these tests need only dialogs, bitmaps and
// icons. The counts come from std::size, so new rows are picked up without a change here.
const RESOURCETABLES kTables = {
    nullptr,  0,
    nullptr,  0,
    nullptr,  0,
    kDialogs, static_cast<int>(std::size(kDialogs)),
    kBitmaps, static_cast<int>(std::size(kBitmaps)),
    kIcons,   static_cast<int>(std::size(kIcons)),
};

// A COLORREF holds red in its lowest byte, while the pixel readers give 0xRRGGBB. RGB(128, 0, 0)
// is 0x000080 as a COLORREF and comes out here as 0x800000.
unsigned RgbOf(COLORREF c) {
  return (static_cast<unsigned>(GetRValue(c)) << 16) | (static_cast<unsigned>(GetGValue(c)) << 8) |
         GetBValue(c);
}

unsigned PaletteAt(const char* const* rows, int x, int y) {
  const char c = rows[y][x];
  // Each character is one hexadecimal digit, upper case only: 'B' gives 'B' - 'A' + 10 = 11, the
  // yellow entry, so 0xFFFF00. Other characters have no place in the rows.
  return RgbOf(kPalette[c <= '9' ? c - '0' : c - 'A' + 10]);
}

// ---------------------------------------------------------------------------
// The dialog procedure: what a test sets, else OK and Cancel end the dialog
// with their id.
// ---------------------------------------------------------------------------
std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>& DialogHandler() {
  // One handler for the whole program, because the dialog procedure is a plain function and can't
  // capture a test's variables. The handlers tests put here often refer to their own locals, so
  // none may outlive its test.
  static std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> handler;
  return handler;
}

std::vector<UINT>& DialogSeen() {
  // The log grows over all dialogs of one test and is emptied only in SetUp(), so a test that runs
  // two dialogs finds the messages of both.
  static std::vector<UINT> seen;
  return seen;
}

BOOL TestDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logged before the handler is asked, so the log also holds messages that a handler answers or
  // ignores.
  DialogSeen().push_back(msg);
  // A handler replaces the default behaviour completely. A test that sets one has to end the
  // dialog itself, from the handler or from the script.
  if (DialogHandler()) return DialogHandler()(hDlg, msg, wParam, lParam);
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL || wParam == kOther)) {
    // The command's id becomes the result of the dialog, so the value returned by Run() tells
    // which button or key was acted on.
    EndDialog(hDlg, wParam);
    return TRUE;
  }
  return FALSE;
}

class DialogsTest : public PlatformTest {
 protected:
  // The base fixture is set up before the resources are registered, and TearDown() undoes this in
  // the opposite order. Clearing the handler and the log keeps one test's dialog from affecting
  // the next.
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterResources(&kTables);
    DialogHandler() = nullptr;
    DialogSeen().clear();
  }
  void TearDown() override {
    // Dropped here because the handler may hold references to locals of the test body, which are
    // gone by now.
    DialogHandler() = nullptr;
    RegisterResources(nullptr);
    PlatformTest::TearDown();
  }
  // Returns only when the dialog has ended, so the script has to be handed to OnNextDialog()
  // before this call. The result is the value given to EndDialog, or -1 when the dialog couldn't
  // be made or was left open.
  int Run(HWND owner, LPARAM param = 0) {
    return DialogBoxParam(1, MAKEINTRESOURCE(kDialogId), owner, MakeProcInstance(TestDialogProc, 1),
                          param);
  }
};

// The base units as the old desktop took them from the dialog font.
QSize BaseUnits() {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPointSize(8);
  const QFontMetrics fm(f);
  // The 52 letters divided by 26 give twice the average width, and adding one before halving
  // rounds to the nearest pixel. An advance of 338 gives 13, then 14 / 2 = 7, for an average of
  // 6.5.
  const int letters = fm.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return QSize((letters / 26 + 1) / 2, fm.height());
}

QWidget* WidgetOf(HWND hDlg, int id) { return platform_widget(GetDlgItem(hDlg, id)); }

// ---------------------------------------------------------------------------
// Layout, fonts and focus
// ---------------------------------------------------------------------------
TEST_F(DialogsTest, ControlsArePlacedInDialogUnitsOfTheHelvFont) {
  HWND owner = MakeWindow();
  const QSize base = BaseUnits();
  ASSERT_GT(base.width(), 0);
  auto px = [&](int units, bool across) {
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. MulDiv rounds to the nearest pixel: with a base width of 7, 10 units are 70 / 4 =
    // 17.5, so 18. Plain integer division would give 17.
    return MulDiv(units, across ? base.width() : base.height(), across ? 4 : 8);
  };
  // The expectations below sit inside the script, so the test would pass without checking anything
  // if the script never ran. This flag rules that out.
  bool ran = false;
  OnNextDialog([&](HWND hDlg) {
    ran = true;
    RECT client;
    GetClientRect(hDlg, &client);
    EXPECT_EQ(client.right, px(170, true));
    EXPECT_EQ(client.bottom, px(90, false));
    // QFontInfo tells which font is really in use, while the QFont itself would only repeat the
    // family that was asked for.
    EXPECT_EQ(QFontInfo(WidgetOf(hDlg, kLabel)->font()).family(),
              QStringLiteral("Liberation Sans"));
    struct Case {
      int id;
      int x, y, cx, cy;   // dialog units; cy -1: the widget's own height
    };
    const Case cases[] = {
        {kLabel, 10, 20, 36, 10},  {IDOK, 120, 6, 40, 14},  {IDCANCEL, 120, 24, 40, 14},
        {kOther, 120, 42, 40, 14}, {kNote, 10, 50, 80, 10}, {kCombo, 50, 18, 48, -1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      const QRect g = WidgetOf(hDlg, c.id)->geometry();
      EXPECT_EQ(g.x(), px(c.x, true));
      EXPECT_EQ(g.y(), px(c.y, false));
      EXPECT_EQ(g.width(), px(c.cx, true));
      // The template's height for a drop-down box also covers its opened list, as is usual for
      // Win32, so only the position and width of the combo box are compared.
      if (c.cy >= 0) {
        EXPECT_EQ(g.height(), px(c.cy, false));
      }
    }
    // The line is a line, the icon as large as the icon.
    const QRect line = WidgetOf(hDlg, kLine)->geometry();
    EXPECT_EQ(line.topLeft(), QPoint(px(4, true), px(62, false)));
    EXPECT_LE(line.height(), 3);
    EXPECT_EQ(WidgetOf(hDlg, kIcon)->size(), QSize(kIconSide, kIconSide));
    // With no handler set, the default procedure answers this by ending the dialog with IDOK,
    // which is the result expected from Run() below.
    PressDialogButton(hDlg, IDOK);
  });
  EXPECT_EQ(Run(owner), IDOK);
  EXPECT_TRUE(ran);
}

TEST_F(DialogsTest, TabMovesThroughTheTabStopsInTemplateOrder) {
  HWND owner = MakeWindow();
  HWND initFocus = 0;
  DialogHandler() = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
    // WM_INITDIALOG carries in wParam the control that is about to get the focus. It is kept to be
    // compared with the combo box once the dialog has closed.
    if (msg == WM_INITDIALOG) initFocus = static_cast<HWND>(wParam);
    return msg == WM_INITDIALOG ? TRUE : FALSE;
  };
  std::vector<HWND> forward, backward;
  HWND hCombo = 0, ok = 0, cancel = 0, other = 0;
  OnNextDialog([&](HWND hDlg) {
    hCombo = GetDlgItem(hDlg, kCombo);
    ok = GetDlgItem(hDlg, IDOK);
    cancel = GetDlgItem(hDlg, IDCANCEL);
    other = GetDlgItem(hDlg, kOther);
    forward.push_back(DialogFocus(hDlg));
    // Four steps from the combo box pass OK, Cancel and Other and return to the combo box, so the
    // last one tests the wrap at the end.
    for (int i = 0; i < 4; ++i) {
      DialogKey(hDlg, VK_TAB);
      forward.push_back(DialogFocus(hDlg));
    }
    // The extra argument turns the direction round. From the combo box the first step back wraps
    // to Other, the second reaches Cancel.
    DialogKey(hDlg, VK_TAB, true);
    backward.push_back(DialogFocus(hDlg));
    DialogKey(hDlg, VK_TAB, true);
    backward.push_back(DialogFocus(hDlg));
    EXPECT_EQ(GetFocus(), DialogFocus(hDlg));
    // The handler ignores commands, so the script ends the dialog itself. The value 5 matches none
    // of the button ids and shows that this call gave the result.
    EndDialog(hDlg, 5);
  });
  EXPECT_EQ(Run(owner), 5);
  ASSERT_NE(hCombo, 0);
  EXPECT_EQ(initFocus, hCombo);
  EXPECT_EQ(forward, (std::vector<HWND>{hCombo, ok, cancel, other, hCombo}));
  EXPECT_EQ(backward, (std::vector<HWND>{other, cancel}));
}

// ---------------------------------------------------------------------------
// Enter, Escape and the close button
// ---------------------------------------------------------------------------
TEST_F(DialogsTest, KeysAndTheCloseButtonSendTheirCommands) {
  HWND owner = MakeWindow();
  enum class Act { Enter, EnterOnOther, SpaceOnOther, Escape, Close, ClickCancel };
  struct Case {
    Act act;
    WPARAM command;   // the WM_COMMAND the procedure gets
  };
  const Case cases[] = {
      {Act::Enter, IDOK},      {Act::EnterOnOther, kOther}, {Act::SpaceOnOther, kOther},
      {Act::Escape, IDCANCEL}, {Act::Close, IDCANCEL},      {Act::ClickCancel, IDCANCEL},
  };
  // Each case opens a dialog of its own, since each action ends the one it is used on.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.act));
    OnNextDialog([&](HWND hDlg) {
      switch (c.act) {
        case Act::Enter: DialogKey(hDlg, VK_RETURN); break;   // the focus is on the combo box
        case Act::EnterOnOther:
        case Act::SpaceOnOther:
          // The focus has to be on the button first. Enter then presses the focused button,
          // whereas from the combo box it goes to the default button OK.
          SetFocus(GetDlgItem(hDlg, kOther));
          DialogKey(hDlg, c.act == Act::EnterOnOther ? VK_RETURN : VK_SPACE);
          break;
        case Act::Escape: DialogKey(hDlg, VK_ESCAPE); break;
        case Act::Close:
          CloseButton(hDlg);
          // The script pumps the queue itself, so that a close that was queued is handled before
          // the script returns.
          PumpMessages();
          break;
        case Act::ClickCancel: PressDialogButton(hDlg, IDCANCEL); break;
      }
    });
    EXPECT_EQ(Run(owner), static_cast<int>(c.command));
  }
}

TEST_F(DialogsTest, AProcedureIgnoringCancelKeepsTheDialogOpen) {
  HWND owner = MakeWindow();
  std::vector<WPARAM> commands;
  DialogHandler() = [&](HWND hDlg, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    commands.push_back(wParam);
    // Cancel is noted but neither answered nor followed by EndDialog. Escape and the close button
    // only ask for the dialog to end, and the decision stays with the procedure.
    if (wParam != IDOK) return FALSE;
    EndDialog(hDlg, 1);
    return TRUE;
  };
  // One entry after each of Escape, the close button and OK. The last is expected to be false
  // while the script is still running, so EndDialog shows at once and not only when Run() returns.
  std::vector<bool> openAfter;
  OnNextDialog([&](HWND hDlg) {
    DialogKey(hDlg, VK_ESCAPE);
    openAfter.push_back(IsDialogOpen(hDlg));
    CloseButton(hDlg);
    PumpMessages();
    openAfter.push_back(IsDialogOpen(hDlg));
    PressDialogButton(hDlg, IDOK);
    openAfter.push_back(IsDialogOpen(hDlg));
  });
  EXPECT_EQ(Run(owner), 1);
  EXPECT_EQ(commands, (std::vector<WPARAM>{IDCANCEL, IDCANCEL, IDOK}));
  EXPECT_EQ(openAfter, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(IsDialogOpen());
}

TEST_F(DialogsTest, ADialogLeftOpenByItsScriptEndsWithMinusOne) {
  HWND owner = MakeWindow();
  // Only WM_INITDIALOG is answered, so the Cancel command that Escape sends has no effect and the
  // script finishes with the dialog still up. Ending it with -1 keeps such a test from hanging.
  DialogHandler() = [](HWND, UINT msg, WPARAM, LPARAM) -> BOOL { return msg == WM_INITDIALOG; };
  OnNextDialog([](HWND hDlg) { DialogKey(hDlg, VK_ESCAPE); });
  EXPECT_EQ(Run(owner), -1);
  // Even a dialog ended this way must send its procedure the closing WM_DESTROY, so clean-up done
  // there still happens.
  EXPECT_EQ(DialogSeen().back(), WM_DESTROY);
  EXPECT_EQ(Run(owner), -1);   // no script at all
}

TEST_F(DialogsTest, AMissingTemplateOrProcedureGivesMinusOne) {
  HWND owner = MakeWindow();
  EXPECT_EQ(DialogBoxParam(1, MAKEINTRESOURCE(kMissingDialogId), owner, TestDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParam(1, MAKEINTRESOURCE(kDialogId), owner, nullptr, 0), -1);
  // The first call did pass a procedure, so an empty log shows that the failure came before any
  // message was sent.
  EXPECT_TRUE(DialogSeen().empty());
  // The owner is an ordinary window. Calls meant for dialogs must refuse it: nothing is ended and
  // no control is found.
  EXPECT_FALSE(EndDialog(owner, 1));
  EXPECT_EQ(GetDlgItem(owner, kCombo), 0);
}

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------
TEST_F(DialogsTest, ComboBoxMessagesAndTheUsersChoice) {
  HWND owner = MakeWindow();
  std::vector<LRESULT> results;
  DialogHandler() = [&](HWND hDlg, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
    if (msg == WM_COMMAND && wParam == IDOK) EndDialog(hDlg, IDOK);
    if (msg != WM_INITDIALOG) return FALSE;
    // The box is still empty here, so no entry is selected and the answer is CB_ERR.
    results.push_back(SendDlgItemMessage(hDlg, kCombo, CB_GETCURSEL, 0, 0));
    for (const char* port : {"COM1", "COM2", "COM3"})
      results.push_back(
          SendDlgItemMessage(hDlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port)));
    // Adding strings must not select one. The selection stays at CB_ERR until CB_SETCURSEL picks
    // entry 1 below.
    results.push_back(SendDlgItemMessage(hDlg, kCombo, CB_GETCURSEL, 0, 0));
    results.push_back(SendDlgItemMessage(hDlg, kCombo, CB_GETCOUNT, 0, 0));
    results.push_back(SendDlgItemMessage(hDlg, kCombo, CB_SETCURSEL, 1, 0));
    results.push_back(SendDlgItemMessage(hDlg, kCombo, CB_GETCURSEL, 0, 0));
    return TRUE;
  };
  OnNextDialog([&](HWND hDlg) {
    EXPECT_EQ(ComboStrings(hDlg, kCombo), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
    EXPECT_EQ(DialogItemText(hDlg, kCombo), "COM2");
    char text[16];
    // The returned length leaves out the terminating null: "COM2" counts as 4.
    EXPECT_EQ(GetDlgItemText(hDlg, kCombo, text, sizeof text), 4);
    EXPECT_STREQ(text, "COM2");
    SelectComboEntry(hDlg, kCombo, 2);
    EXPECT_EQ(SendDlgItemMessage(hDlg, kCombo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(ComboSelection(hDlg, kCombo), 2);
    // Out of range, either way: no selection.
    for (WPARAM bad : {WPARAM{3}, WPARAM{0xFFFF}}) {
      // With three entries, 3 is the first index past the end, and 0xFFFF is -1 in 16 bits. Both
      // must report CB_ERR and also clear the selection of entry 2 made before.
      EXPECT_EQ(SendDlgItemMessage(hDlg, kCombo, CB_SETCURSEL, bad, 0), CB_ERR);
      EXPECT_EQ(SendDlgItemMessage(hDlg, kCombo, CB_GETCURSEL, 0, 0), CB_ERR);
      EXPECT_EQ(ComboSelection(hDlg, kCombo), -1);
    }
    // A null string is refused, and the count on the next line shows that no blank entry was added
    // for it.
    EXPECT_EQ(SendDlgItemMessage(hDlg, kCombo, CB_ADDSTRING, 0, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessage(hDlg, kCombo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessage(hDlg, 999, CB_GETCOUNT, 0, 0), 0);   // no such control
    EXPECT_TRUE(ControlEnabled(GetDlgItem(hDlg, kCombo)));
    EnableWindow(GetDlgItem(hDlg, kCombo), FALSE);
    EXPECT_FALSE(ControlEnabled(GetDlgItem(hDlg, kCombo)));
    // The loop above left nothing selected, so a choice that got through would show as 1 instead
    // of -1.
    SelectComboEntry(hDlg, kCombo, 1);   // a disabled box takes no choice
    EXPECT_EQ(ComboSelection(hDlg, kCombo), -1);
    PressDialogButton(hDlg, IDOK);
  });
  EXPECT_EQ(Run(owner), IDOK);
  // In order: the empty box, the indices of the three added strings, still no selection, three
  // entries, the index just set, and the same index read back.
  EXPECT_EQ(results, (std::vector<LRESULT>{CB_ERR, 0, 1, 2, CB_ERR, 3, 1, 1}));
}

TEST_F(DialogsTest, ControlTextsAndAHiddenControl) {
  HWND owner = MakeWindow();
  DialogHandler() = [](HWND hDlg, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
    if (msg == WM_COMMAND && wParam == IDOK) EndDialog(hDlg, IDOK);
    if (msg != WM_INITDIALOG) return FALSE;
    char format[32];
    // The template's text serves as a format string: "Note %d" is read from the control, filled in
    // with 42 and written back before the dialog's script looks at it.
    GetDlgItemText(hDlg, kNote, format, sizeof format);
    char text[32];
    wsprintf(text, format, 42);
    SetDlgItemText(hDlg, kNote, text);
    ShowWindow(GetDlgItem(hDlg, kIcon), SW_HIDE);
    return TRUE;
  };
  OnNextDialog([](HWND hDlg) {
    EXPECT_EQ(DialogItemText(hDlg, kNote), "Note 42");
    // The template says "&Choice:", but the ampersand only marks the access key and must not
    // appear in the text that is read back. The group box follows the same rule.
    EXPECT_EQ(DialogItemText(hDlg, kLabel), "Choice:");
    EXPECT_EQ(DialogItemText(hDlg, kGroup), "Group:");
    // Five bytes hold four characters and the null, so "Note 42" is cut to "Note" and the result
    // is 4, the length copied and not the full length.
    char small[5];
    EXPECT_EQ(GetDlgItemText(hDlg, kNote, small, sizeof small), 4);
    EXPECT_STREQ(small, "Note");
    // Starts out as "x" so that a buffer left untouched can be told from one that was emptied. A
    // control that doesn't exist must give an empty string.
    char none[8] = "x";
    EXPECT_EQ(GetDlgItemText(hDlg, 999, none, sizeof none), 0);
    EXPECT_STREQ(none, "");
    EXPECT_FALSE(ControlShown(GetDlgItem(hDlg, kIcon)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kIcon)));
    EXPECT_TRUE(ControlShown(GetDlgItem(hDlg, kNote)));
    // The accessible name has to follow a text set later, again without the ampersand, and not
    // stay at the template's "Cancel".
    SetDlgItemText(hDlg, IDCANCEL, "&Stop");
    EXPECT_EQ(DialogItemText(hDlg, IDCANCEL), "Stop");
    EXPECT_EQ(AccessibleName(GetDlgItem(hDlg, IDCANCEL)), "Stop");
    EXPECT_EQ(AccessibleName(GetDlgItem(hDlg, kLabel)), "Choice:");
    EXPECT_EQ(AccessibleName(GetDlgItem(hDlg, kOther)), "Other");
    EXPECT_EQ(AccessibleName(GetDlgItem(hDlg, IDOK)), "OK");
    PressDialogButton(hDlg, IDOK);
  });
  EXPECT_EQ(Run(owner), IDOK);
}

// ---------------------------------------------------------------------------
// Messages: the dialog's order, the owner's while it is up
// ---------------------------------------------------------------------------
TEST_F(DialogsTest, TheProcedureSeesInitPaintCommandDestroyInOrder) {
  HWND owner = MakeWindow();
  constexpr LPARAM kParam = 0x1234;
  LPARAM initParam = 0;
  DialogHandler() = [&](HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (msg == WM_INITDIALOG) initParam = lParam;
    if (msg == WM_COMMAND && wParam == IDOK) EndDialog(hDlg, 9);
    return msg == WM_INITDIALOG || msg == WM_COMMAND;
  };
  HWND dialog = 0, combo = 0;
  OnNextDialog([&](HWND hDlg) {
    // Both handles are noted while the dialog exists, because the expected messages are put
    // together after it has gone.
    dialog = hDlg;
    combo = GetDlgItem(hDlg, kCombo);
    PressDialogButton(hDlg, IDOK);
  });
  // Started after the owner was made, so the messages of its creation stay out of the record.
  StartRecordingMessages();
  EXPECT_EQ(Run(owner, kParam), 9);
  // The record also covers other windows, such as the owner, whose own paints would upset the
  // order. Only what went to the dialog itself is compared.
  std::vector<Seen> toDialog;
  for (const Seen& s :
       Only(StopRecordingMessages(), {WM_INITDIALOG, WM_PAINT, WM_COMMAND, WM_DESTROY}))
    if (s.hwnd == dialog) toDialog.push_back(s);
  const std::vector<Seen> expected = {{dialog, WM_INITDIALOG, combo},
                                      {dialog, WM_PAINT, 0},
                                      {dialog, WM_COMMAND, IDOK},
                                      {dialog, WM_DESTROY, 0}};
  EXPECT_EQ(toDialog, expected);
  EXPECT_EQ(initParam, kParam);
  EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DialogsTest, TheOwnerKeepsGettingMessagesAndTimersWhileDisabled) {
  HWND owner = MakeWindow();
  constexpr UINT kPosted = WM_USER + 5;
  constexpr UINT kTimer = 3;
  // Long enough that the timer doesn't run out by itself during the test. The one WM_TIMER
  // expected comes from FireTimer().
  constexpr UINT kLongPeriodMs = 100000;
  struct Got {
    UINT msg;
    bool dialogOpen;
    bool ownerEnabled;
    bool operator==(const Got&) const = default;
  };
  std::vector<Got> got;
  Handlers().any = [&](HWND hWnd, UINT msg, WPARAM, LPARAM, bool* handled) -> LRESULT {
    if (hWnd == owner && (msg == kPosted || msg == WM_TIMER)) {
      // The state is read when the message arrives. Afterwards the dialog is closed and the owner
      // enabled again, so a later look couldn't show the difference.
      got.push_back({msg, IsDialogOpen(), platform_window(owner)->frame->isEnabled()});
      *handled = true;
    }
    return 0;
  };
  SetTimer(owner, kTimer, kLongPeriodMs, nullptr);
  OnNextDialog([&](HWND hDlg) {
    // Posting only queues the message. It reaches the owner in PumpMessages() below, ahead of the
    // timer's message, and the dialog is still open at that point.
    PostMessage(owner, kPosted, 0, 0);
    FireTimer(owner, kTimer);
    PumpMessages();
    // The disabled owner's close button does nothing while the dialog is up.
    StartRecordingMessages();
    CloseButton(owner);
    PumpMessages();
    EXPECT_TRUE(Only(StopRecordingMessages(), {WM_CLOSE}).empty());
    PressDialogButton(hDlg, IDOK);
  });
  EXPECT_EQ(Run(owner), IDOK);
  EXPECT_EQ(got, (std::vector<Got>{{kPosted, true, false}, {WM_TIMER, true, false}}));
  // The dialog must hand back what it took: the owner is enabled again and has the focus.
  EXPECT_TRUE(platform_window(owner)->frame->isEnabled());
  EXPECT_EQ(GetFocus(), owner);
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------
TEST_F(DialogsTest, ABitmapBlittedInWmPaintHasThePixelMapsColours) {
  HWND owner = MakeWindow();
  constexpr int kAt = 10;
  const int objectsBefore = LiveGdiObjects();
  const int dcsBefore = LiveDCs();
  bool blitted = false;
  DialogHandler() = [&](HWND hDlg, UINT msg, WPARAM, LPARAM) -> BOOL {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_PAINT) return FALSE;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hDlg, &ps);
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bitmap = LoadBitmap(1, MAKEINTRESOURCE(kBitmapId));
    EXPECT_NE(bitmap, 0);
    // The bitmap adds exactly one to the count. The memory context isn't among these objects and
    // is followed by LiveDCs() instead.
    EXPECT_EQ(LiveGdiObjects(), objectsBefore + 1);
    HGDIOBJ old = SelectObject(mem, bitmap);
    blitted = BitBlt(hdc, kAt, kAt, kPictureWidth, kPictureHeight, mem, 0, 0, SRCCOPY) != 0;
    // The bitmap has to leave the context before it can be deleted, so the earlier one goes back
    // in first.
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(mem);
    EndPaint(hDlg, &ps);
    return FALSE;
  };
  OnNextDialog([&](HWND hDlg) {
    // The script runs after the first WM_PAINT, so the picture is already on the dialog's surface
    // here.
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x)
        EXPECT_EQ(PixelAt(hDlg, kAt + x, kAt + y), PaletteAt(kPictureRows, x, y)) << x << "," << y;
    // Around the picture: the dialog's background, one colour.
    EXPECT_EQ(PixelAt(hDlg, kAt - 1, kAt),
              PixelAt(hDlg, kAt + kPictureWidth, kAt + kPictureHeight));
    EXPECT_NE(PixelAt(hDlg, kAt - 1, kAt), 0xFFFFFFFFu);
    EndDialog(hDlg, 1);
  });
  EXPECT_EQ(Run(owner), 1);
  // Shows that the paint branch ran and BitBlt reported success. The two counts after it show that
  // the painting left no object or context behind.
  EXPECT_TRUE(blitted);
  EXPECT_EQ(LiveGdiObjects(), objectsBefore);
  EXPECT_EQ(LiveDCs(), dcsBefore);
}

TEST_F(DialogsTest, MissingOrMalformedBitmapsLoadAsNothing) {
  const int before = LiveGdiObjects();
  EXPECT_EQ(LoadBitmap(1, MAKEINTRESOURCE(kBrokenBitmapId)), 0);
  EXPECT_EQ(LoadBitmap(1, MAKEINTRESOURCE(999)), 0);
  // A name in place of a numeric id has no match in the tables either, and must fail like an
  // unknown number.
  EXPECT_EQ(LoadBitmap(1, "named"), 0);
  EXPECT_EQ(LoadIcon(1, MAKEINTRESOURCE(999)), 0);
  EXPECT_EQ(LiveGdiObjects(), before);
  // This id belongs to a good bitmap. It must stop loading once the tables are withdrawn.
  RegisterResources(nullptr);
  EXPECT_EQ(LoadBitmap(1, MAKEINTRESOURCE(kBitmapId)), 0);
}

TEST_F(DialogsTest, AnIconIsItsBitmapSampledAndBecomesTheClassWindowsIcon) {
  HICON icon = LoadIcon(1, MAKEINTRESOURCE(kIconId));
  ASSERT_NE(icon, 0);
  // Loading the same icon twice gives the same handle, not a second copy.
  EXPECT_EQ(LoadIcon(1, MAKEINTRESOURCE(kIconId)), icon);
  ASSERT_EQ(IconSize(icon), kIconSide);
  // 8 x 4 down to 4 x 4: every second column, every row.
  for (int y = 0; y < kIconSide; ++y)
    for (int x = 0; x < kIconSide; ++x)
      EXPECT_EQ(IconPixel(icon, x, y), PaletteAt(kPictureRows, x * 2, y)) << x << "," << y;

  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hIcon = icon;
  wc.lpszClassName = "IconWindow";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = CreateWindow("IconWindow", "Icon", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 1,
                        nullptr);
  ASSERT_EQ(WindowIconSize(h), kIconSide);
  // Column 3 of the icon is column 6 of the picture. Row 1 there reads "89ABCDEF", so the
  // character is E, entry 14, which is 0x00FFFF.
  EXPECT_EQ(WindowIconPixel(h, 3, 1), PaletteAt(kPictureRows, 6, 1));
  EXPECT_EQ(WindowIconSize(MakeWindow()), 0);   // the test class has none
}

// ---------------------------------------------------------------------------
// Accessible names of owner-drawn buttons
// ---------------------------------------------------------------------------
TEST_F(DialogsTest, ButtonsAreNamedByTheirLegendOrTheNameGiven) {
  HWND parent = MakeWindow();
  struct Case {
    const char* text;
    const char* given;   // SetAccessibleName, null for none
    const char* name;
  };
  // A line break in a legend, whether "\r" or "\r\n", becomes a single space in the name. A button
  // without text has only the name it is given.
  const Case cases[] = {
      {"Auto\rPlay", nullptr, "Auto Play"},
      {"Frame\r\nAdvance", nullptr, "Frame Advance"},
      {"STOP", nullptr, "STOP"},
      {"", "Indicator", "Indicator"},
  };
  // Counted up for each button, so the four cases use 100 to 103 and the last button below gets
  // 104.
  UINT id = 100;
  for (const Case& c : cases) {
    HWND b = CreateWindow("BUTTON", c.text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 20, 20,
                          parent, id++, 1, nullptr);
    ASSERT_NE(b, 0);
    if (c.given) {
      EXPECT_TRUE(SetAccessibleName(b, c.given));
    }
    EXPECT_EQ(AccessibleName(b), c.name);
  }
  HWND b = CreateWindow("BUTTON", "Old", WS_CHILD, 0, 0, 20, 20, parent, id, 1, nullptr);
  // The name is taken from the current text, with the same treatment of line breaks as at
  // creation.
  SetWindowText(b, "New\rText");
  EXPECT_EQ(AccessibleName(b), "New Text");
  EXPECT_FALSE(SetAccessibleName(0x7777, "x"));
}

}   // namespace
}   // namespace tlrx_test
