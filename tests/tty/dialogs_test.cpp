// The Port Settings and About dialogs in the running program, answered as
// a user would through the platform's dialog hooks.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/dialogs.h"
#include "tty/tty.h"

namespace tty_test {
namespace {

constexpr UINT kSelectPort = 259;
constexpr UINT kAbout = 260;
constexpr int kPortCombo = 544;

class Dialogs : public AppTest {
 protected:
  // A missing file reads as an empty string, so before and after comparisons work even if nothing
  // was ever written.
  std::string IniText() const {
    std::ifstream in(windir_ + "/TLRX.INI");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  NPTTYINFO Info() const { return GetTTYInfo(hWnd_); }
  // Runs Select Port... with `script` answering the dialog; what the
  // script saw of the dialog is left in seen_.
  void SelectPort(const std::function<void(HWND)>& script) {
    // The hook must be set before the command is sent, because the dialog is answered while
    // SendMessage is still running. The snapshot is taken before the script runs, so it shows the
    // dialog as it opened and not what the script chose.
    tlrx_test::OnNextDialog([&, script](HWND hDlg) {
      seenCombo_ = tlrx_test::ComboStrings(hDlg, kPortCombo);
      seenSelection_ = tlrx_test::ComboSelection(hDlg, kPortCombo);
      seenEnabled_ = tlrx_test::ControlEnabled(GetDlgItem(hDlg, kPortCombo));
      seenConnected_ = Connected();
      script(hDlg);
    });
    SendMessage(hWnd_, WM_COMMAND, kSelectPort, 0);
    tlrx_test::PumpMessages();
  }
  std::vector<std::string> seenCombo_;
  // The starting values of these fields are ones the tests don't expect: -2 is neither an entry
  // nor the -1 of no selection. A hook that never ran therefore fails the checks instead of
  // passing by accident.
  int seenSelection_ = -2;
  bool seenEnabled_ = false;
  bool seenConnected_ = true;
};

// ComNames(2) gives COM1 and COM2, the list expected when COM2 is the highest mapped port.
std::vector<std::string> ComNames(int n) {
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) names.push_back("COM" + std::to_string(i));
  return names;
}

// ---------------------------------------------------------------------------
// Port Settings
// ---------------------------------------------------------------------------

TEST_F(Dialogs, OkChoosesAnotherPortStoresItAndReopens) {
  demo::PtyPair other;
  ASSERT_TRUE(other.Open(demo::PtySlave::RawHeld));
  // MapPorts replaces the whole WIN.INI from SetUp, so COM2 has to be listed again beside COM4.
  MapPorts({{2, host_.slave}, {4, other.slave}});
  Start();
  ASSERT_TRUE(Connected());
  SelectPort([](HWND hDlg) {
    tlrx_test::SelectComboEntry(hDlg, kPortCombo, 3);   // COM4
    tlrx_test::PressDialogButton(hDlg, IDOK);
  });
  EXPECT_FALSE(tlrx_test::IsDialogOpen());
  EXPECT_FALSE(seenConnected_) << "the port is closed while the dialog is up";
  EXPECT_TRUE(seenEnabled_);
  EXPECT_EQ(seenCombo_, ComNames(4)) << "COM1 up to the highest mapped port";
  EXPECT_EQ(seenSelection_, 1) << "COM2 selected";
  EXPECT_EQ(Info()->bPort, 4);
  EXPECT_NE(IniText().find("Port=4"), std::string::npos) << IniText();
  EXPECT_TRUE(Connected()) << "reopened on COM4";
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "") << "no box on this path";
}

// The port stays 2, so only the text in TLRX.INI shows that OK stored it.
TEST_F(Dialogs, OkWritesThePortEvenWhenItDidNotChange) {
  Start();
  SelectPort([](HWND hDlg) { tlrx_test::DialogKey(hDlg, VK_RETURN); });   // the default button
  EXPECT_EQ(Info()->bPort, 2);
  EXPECT_NE(IniText().find("Port=2"), std::string::npos) << IniText();
  EXPECT_TRUE(Connected());
}

TEST_F(Dialogs, CancelWritesNothingButStillClosesAndReopens) {
  Start();
  // Read after Start, so that anything start-up itself writes is in both texts.
  const std::string before = IniText();
  SelectPort([](HWND hDlg) {
    // Moves the selection to COM1 first, so that a Cancel which stored the choice would show up as
    // a changed port.
    tlrx_test::SelectComboEntry(hDlg, kPortCombo, 0);
    tlrx_test::PressDialogButton(hDlg, IDCANCEL);
  });
  EXPECT_FALSE(seenConnected_);
  EXPECT_EQ(IniText(), before);
  EXPECT_EQ(Info()->bPort, 2);
  EXPECT_TRUE(Connected());
}

// Both ways out are compared with one text taken at the start, so a write by either of them is
// noticed.
TEST_F(Dialogs, EscapeAndTheCloseButtonCancel) {
  Start();
  const std::string before = IniText();
  SelectPort([](HWND hDlg) { tlrx_test::DialogKey(hDlg, VK_ESCAPE); });
  EXPECT_FALSE(tlrx_test::IsDialogOpen());
  SelectPort([](HWND hDlg) { tlrx_test::CloseButton(hDlg); });
  EXPECT_FALSE(tlrx_test::IsDialogOpen());
  EXPECT_EQ(IniText(), before);
}

TEST_F(Dialogs, APortBeyondTheListSelectsNothingAndOkStoresPortZero) {
  // Only COM2 is mapped, so the list ends at COM2 and has no entry for port 9. Nothing is selected
  // (-1), and OK then yields port 0, just as entry 1 yields COM2 and entry 3 yields COM4.
  WriteTlrxIni("[Brenmark Tellurix]\r\nPort=9\r\n");
  Start();
  EXPECT_FALSE(Connected());
  // Discards what start-up reported about port 9, so that the later check sees only boxes raised
  // by the dialog's reopen.
  tlrx_test::TakeMessageBoxTexts();
  SelectPort([](HWND hDlg) { tlrx_test::PressDialogButton(hDlg, IDOK); });
  EXPECT_EQ(seenCombo_, ComNames(2));
  EXPECT_EQ(seenSelection_, -1);
  EXPECT_EQ(Info()->bPort, 0);
  EXPECT_NE(IniText().find("Port=0"), std::string::npos) << IniText();
  EXPECT_FALSE(Connected()) << "COM0 cannot be opened";
  EXPECT_EQ(tlrx_test::TakeMessageBoxTexts(), "") << "a failed reopen is silent here";
  EXPECT_EQ(MenuState(256) & MF_GRAYED, 0u) << "Connect is offered again";

  // Choosing a real port again brings the link back.
  SelectPort([](HWND hDlg) {
    tlrx_test::SelectComboEntry(hDlg, kPortCombo, 1);
    tlrx_test::PressDialogButton(hDlg, IDOK);
  });
  EXPECT_EQ(Info()->bPort, 2);
  EXPECT_TRUE(Connected());
}

TEST_F(Dialogs, TheMainWindowKeepsItsTimerWhileTheDialogIsUp) {
  Start();
  SelectPort([&](HWND hDlg) {
    // The main window still runs: its timer flashes while the box is up.
    tlrx_test::StartRecordingMessages();
    // Recording starts before the timer is fired and stops before the dialog is answered, so
    // exactly one WM_TIMER is expected in between.
    tlrx_test::FireTimer(hWnd_, TTY_TIMER_ID);
    tlrx_test::PumpMessages();
    int timers = 0;
    for (const auto& d : tlrx_test::StopRecordingMessages()) timers += d.message == WM_TIMER;
    EXPECT_EQ(timers, 1);
    tlrx_test::PressDialogButton(hDlg, IDCANCEL);
  });
  EXPECT_TRUE(Connected());
}

TEST_F(Dialogs, SettingsHandlersWithoutTheirPropertyChangeNothing) {
  Start();
  // The handlers are called directly with the main window in place of a dialog. Both must return
  // false and leave the port at 2.
  const HWND hDlg = hWnd_;   // a window without the property
  EXPECT_FALSE(SettingsDlgInit(hDlg));
  EXPECT_FALSE(SettingsDlgTerm(hDlg));
  EXPECT_EQ(Info()->bPort, 2);
}

// ---------------------------------------------------------------------------
// About
// ---------------------------------------------------------------------------

struct AboutCase {
  const char* name;
  // The low byte is the major version and the next byte the minor one: 0x0A03 is major 3, minor
  // 10, which the dialog is expected to show as 3.1, and 0x0003 is shown as 3.0.
  DWORD version;
  DWORD flags;
  const char* windows;
  const char* mode;
};

// GoogleTest picks this up to print the case by name in failure messages rather than as raw bytes.
void PrintTo(const AboutCase& c, std::ostream* os) { *os << c.name; }

class About : public Dialogs, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(About, ShowsEveryField) {
  const AboutCase& c = GetParam();
  // The system values are set before Start, so start-up and the dialog both see the same ones.
  tlrx_test::ReportSystem(c.version, c.flags);
  Start();
  std::vector<std::string> texts;
  // Starts as true so that the check for a hidden icon fails if the hook never runs.
  bool iconShown = true;
  tlrx_test::OnNextDialog([&](HWND hDlg) {
    // The order of the ids fixes the indexes used below: 529 is texts[0] and 534 is texts[5].
    for (int id : {529, 530, 531, 532, 533, 534})
      texts.push_back(tlrx_test::DialogItemText(hDlg, id));
    iconShown = tlrx_test::ControlShown(GetDlgItem(hDlg, 528));
    tlrx_test::PressDialogButton(hDlg, IDOK);
  });
  SendMessage(hWnd_, WM_COMMAND, kAbout, 0);
  // Must be an ASSERT, since the lines below index texts up to 5.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_FALSE(iconShown);
  EXPECT_EQ(texts[0], c.windows);
  EXPECT_EQ(texts[1], "TLRX  v.03.01.000");
  char notice[TTY_DLG_TEXT_SIZE] = "";
  // The expected notice comes from the program's own string resource. If loading failed, notice
  // would stay empty and could match an empty field, which is why the text is also checked for not
  // being empty.
  LoadString(ghInst, 768, notice, sizeof notice);
  EXPECT_EQ(texts[2], notice);
  EXPECT_FALSE(texts[2].empty());
  EXPECT_EQ(texts[3], c.mode);
  // Free memory moves while the test runs: the figures are checked for
  // their form and their range.
  EXPECT_TRUE(std::regex_match(texts[4], std::regex("[1-9][0-9]* KB Free"))) << texts[4];
  // The whole text has to match, so 0% and 100% pass while 07% and 101% don't.
  EXPECT_TRUE(std::regex_match(texts[5], std::regex("([0-9]|[1-9][0-9]|100)%"))) << texts[5];
  EXPECT_FALSE(tlrx_test::IsDialogOpen());
}

const AboutCase kAboutCases[] = {
    {"Windows310Enhanced", 0x0A03, WF_ENHANCED | WF_PMODE, "Microsoft Windows v.3.1",
     "386 Enhanced mode"},
    {"Windows300Standard", 0x0003, WF_STANDARD | WF_PMODE, "Microsoft Windows v.3.0",
     "Standard mode"},
    {"Wlo", 0x0A03, WF_WLO, "Microsoft Windows v.3.1", "WLO Compatibilty mode"},
    {"NoFlags", 0x0A03, 0, "Microsoft Windows v.3.1", "Undefined mode"},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Systems, About, ::testing::ValuesIn(kAboutCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The states are noted inside the hook and checked after it. OK comes last because neither of the
// other two ways is expected to end the dialog.
TEST_F(Dialogs, AboutStaysOpenOnEscapeAndTheCloseButton) {
  Start();
  bool openAfterEscape = false, openAfterClose = false;
  tlrx_test::OnNextDialog([&](HWND hDlg) {
    tlrx_test::DialogKey(hDlg, VK_ESCAPE);
    openAfterEscape = tlrx_test::IsDialogOpen(hDlg);
    tlrx_test::CloseButton(hDlg);
    openAfterClose = tlrx_test::IsDialogOpen(hDlg);
    tlrx_test::PressDialogButton(hDlg, IDOK);
  });
  SendMessage(hWnd_, WM_COMMAND, kAbout, 0);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_TRUE(openAfterClose);
  EXPECT_FALSE(tlrx_test::IsDialogOpen());
}

TEST_F(Dialogs, AboutDrawsTheUnitAtTenTen) {
  Start();
  unsigned corner = 0, caseGrey = 0;
  // Counted after Start and before the dialog, so objects the main window holds are in both counts
  // and only what the dialog leaves behind makes a difference.
  const int live = tlrx_test::LiveGdiObjects();
  const int dcs = tlrx_test::LiveDCs();
  tlrx_test::OnNextDialog([&](HWND hDlg) {
    // The unit's black outline starts at (2, 6) of the picture, its light
    // grey case at (6, 10).
    corner = tlrx_test::PixelAt(hDlg, 10 + 2, 10 + 6);
    // The picture is drawn at (10, 10) of the dialog, so its point (6, 10) is read at (16, 20).
    caseGrey = tlrx_test::PixelAt(hDlg, 10 + 6, 10 + 10);
    tlrx_test::PressDialogButton(hDlg, IDOK);
  });
  SendMessage(hWnd_, WM_COMMAND, kAbout, 0);
  EXPECT_EQ(corner, 0x000000u);
  EXPECT_EQ(caseGrey, 0xC0C0C0u);
  EXPECT_EQ(tlrx_test::LiveGdiObjects(), live) << "the bitmap is deleted";
  EXPECT_EQ(tlrx_test::LiveDCs(), dcs) << "the memory context is deleted";
}

TEST_F(Dialogs, TheWindowCarriesIconFourHundred) {
  Start();
  EXPECT_EQ(tlrx_test::WindowIconSize(hWnd_), 32);
  // The icon is the unit at half size: its outline at (1, 3).
  EXPECT_EQ(tlrx_test::WindowIconPixel(hWnd_, 1, 3), 0x000000u);
  // The case point (6, 10) of the full picture, halved.
  EXPECT_EQ(tlrx_test::WindowIconPixel(hWnd_, 3, 5), 0xC0C0C0u);
}

}   // namespace
}   // namespace tty_test
