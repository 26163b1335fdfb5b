// Keys as the window system reports them (Qt key, modifiers, text) and
// the text an input method commits, read back as the host receives them:
// every printable character, Latin-1 letters and the euro as Windows-1252
// bytes, the control characters Ctrl makes, and the port left open by all
// of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tests/tty/host_lines.h"

namespace tty_test {
namespace {

using tlrx_test::kModCtrl;
using tlrx_test::kModShift;
using tlrx_test::QtKeyOf;
using tlrx_test::QtKeyOfSymbol;

constexpr int kQuietMs = 50;   // how long "nothing more" is watched for

struct TypedKey {
  std::string name;
  int qtKey;
  int mods;
  std::string text;         // as the window system gives it (UTF-8)
  std::vector<int> codes;   // what the host receives, in order
};

void PrintTo(const TypedKey& k, std::ostream* os) { *os << k.name; }

std::string Lines(const std::vector<int>& codes) {
  std::string all;
  for (int code : codes) all += KeyLine(code);
  return all;
}

class TypedKeys : public AppTest {
 protected:
  void StartConnected() {
    Start();
    ASSERT_TRUE(Connected());
  }
  // The host receives exactly `expected`, then nothing for a short while.
  void ExpectReceived(const std::string& expected) {
    std::string got = ReadHost(expected.size());
    got += ReadHost(1, kQuietMs);
    EXPECT_EQ(got, expected);
  }
};

// Every printable ASCII character, typed by the key with it on (Shift for
// the shifted ones on a US layout: the modifier adds nothing).
std::vector<TypedKey> PrintableAscii() {
  const std::string shifted = "~!@#$%^&*()_+{}|:\"<>?";
  std::vector<TypedKey> keys;
  for (int c = 0x20; c <= 0x7E; ++c) {
    const std::string ch(1, static_cast<char>(c));
    const bool shift = (c >= 'A' && c <= 'Z') || shifted.find(ch) != std::string::npos;
    keys.push_back({"Ascii" + std::to_string(c),
                    c == ' ' ? QtKeyOf(VK_SPACE) : QtKeyOfSymbol(ch),
                    shift ? kModShift : 0,
                    ch,
                    {c}});
  }
  return keys;
}

std::vector<TypedKey> OtherKeys() {
  return {
      // Latin-1 letters and signs, and the euro, as Windows-1252 bytes.
      {"EAcute", QtKeyOfSymbol("é"), 0, "é", {233}},
      {"UDiaeresis", QtKeyOfSymbol("ü"), 0, "ü", {252}},
      {"Pound", QtKeyOfSymbol("£"), kModShift, "£", {163}},
      {"Section", QtKeyOfSymbol("§"), kModShift, "§", {167}},
      {"ADiaeresis", QtKeyOfSymbol("ä"), 0, "ä", {228}},
      {"ODiaeresis", QtKeyOfSymbol("ö"), 0, "ö", {246}},
      {"SharpS", QtKeyOfSymbol("ß"), 0, "ß", {223}},
      {"Euro", QtKeyOfSymbol("€"), 0, "€", {128}},
      {"YDiaeresisCapital", QtKeyOfSymbol("Ÿ"), kModShift, "Ÿ", {159}},
      // No Windows-1252 byte: nothing.
      {"AMacronHasNoByte", QtKeyOfSymbol("Ā"), kModShift, "Ā", {}},
      {"CjkHasNoByte", QtKeyOfSymbol("中"), 0, "中", {}},
      {"C1ControlHasNoByte", 0x81, 0, "\u0081", {}},
      // Control characters made with Ctrl: from the symbol, whatever the
      // text (X gives the control character, others the symbol or nothing).
      {"CtrlAt", QtKeyOfSymbol("@"), kModCtrl | kModShift, "", {0}},
      {"CtrlBracketLeft", QtKeyOfSymbol("["), kModCtrl, "", {260}},
      {"CtrlBracketLeftAsX", QtKeyOfSymbol("["), kModCtrl, "\x1b", {260}},
      {"CtrlBackslash", QtKeyOfSymbol("\\"), kModCtrl, "\x1c", {28}},
      {"CtrlBracketRight", QtKeyOfSymbol("]"), kModCtrl, "", {29}},
      {"CtrlCircumflex", QtKeyOfSymbol("^"), kModCtrl | kModShift, "\x1e", {30}},
      {"CtrlUnderscore", QtKeyOfSymbol("_"), kModCtrl | kModShift, "", {31}},
      {"CtrlA", QtKeyOfSymbol("a"), kModCtrl, "\x01", {1}},
      {"CtrlZ", QtKeyOfSymbol("z"), kModCtrl, "", {26}},
      {"CtrlDigitTypesNothing", QtKeyOfSymbol("2"), kModCtrl, "2", {}},
      {"CtrlQuestionTypesNothing", QtKeyOfSymbol("?"), kModCtrl | kModShift, "?", {}},
      // The special bytes of the character table (0x7F: CommitTable).
      {"CtrlC", QtKeyOfSymbol("c"), kModCtrl, "\x03", {259}},
      {"Enter", QtKeyOf(VK_RETURN), 0, "\r", {259}},
      {"Backspace", QtKeyOf(VK_BACK), 0, "\b", {256, 256}},
      {"Tab", QtKeyOf(VK_TAB), 0, "\t", {261, 261}},
      {"Escape", QtKeyOf(VK_ESCAPE), 0, "\x1b", {260, 260}},
      // Keys of the key-down table are as they were.
      {"DeleteTypesNothing", QtKeyOf(VK_DELETE), 0, "\x7f", {}},
      {"F10", QtKeyOf(VK_F10), 0, "", {361}},
      {"ShiftAlone", QtKeyOf(VK_SHIFT), kModShift, "", {257}},
      {"Left", QtKeyOf(VK_LEFT), 0, "", {28}},
      {"ShiftPageUpIsConnectAndSendsNothing", QtKeyOf(VK_PRIOR), kModShift, "", {}},
  };
}

class KeyTable : public TypedKeys, public ::testing::WithParamInterface<TypedKey> {};

TEST_P(KeyTable, TheHostReceivesTheKeysCodesAndThePortStaysOpen) {
  StartConnected();
  const TypedKey& k = GetParam();
  ASSERT_NE(k.qtKey, 0);
  tlrx_test::TypeQtKey(k.qtKey, k.mods, k.text);
  ExpectReceived(Lines(k.codes));
  EXPECT_TRUE(Connected()) << "a key took the port away";
}

INSTANTIATE_TEST_SUITE_P(Printable, KeyTable, ::testing::ValuesIn(PrintableAscii()),
                         [](const auto& tp) { return tp.param.name; });
INSTANTIATE_TEST_SUITE_P(Others, KeyTable, ::testing::ValuesIn(OtherKeys()),
                         [](const auto& tp) { return tp.param.name; });

TEST_F(TypedKeys, TheWholeTableTypedInOneGoKeepsItsOrderAndThePort) {
  StartConnected();
  std::string expected;
  std::vector<TypedKey> all = PrintableAscii();
  for (TypedKey& k : OtherKeys()) all.push_back(k);
  for (const TypedKey& k : all) {
    tlrx_test::TypeQtKey(k.qtKey, k.mods, k.text);
    expected += Lines(k.codes);
  }
  ExpectReceived(expected);
  EXPECT_TRUE(Connected());
  EXPECT_EQ(MenuState(257) & MF_GRAYED, 0u) << "Disconnect stays on offer";
}

TEST_F(TypedKeys, CommittedTextBecomesOneCharacterEach) {
  StartConnected();
  const struct {
    const char* text;
    std::vector<int> codes;
  } kCommits[] = {
      {"é", {233}},                                        // dead acute, then e
      {"ñü", {241, 252}}, {"€", {128}}, {"\x7f", {256}},   // the delete character
      {"a中b", {97, 98}},                                  // no byte for the middle one
      {"Ā", {}},
  };
  for (const auto& c : kCommits) {
    SCOPED_TRACE(c.text);
    tlrx_test::CommitText(c.text);
    ExpectReceived(Lines(c.codes));
  }
  EXPECT_TRUE(Connected());
}

TEST_F(TypedKeys, WithThePortClosedTypedCharactersSendNothing) {
  StartConnected();
  SendMessage(hWnd_, WM_COMMAND, 257, 0);   // Disconnect
  ASSERT_FALSE(Connected());
  tlrx_test::TypeQtKey(QtKeyOfSymbol("!"), kModShift, "!");
  tlrx_test::CommitText("é");
  SendMessage(hWnd_, WM_COMMAND, 256, 0);   // Connect
  ASSERT_TRUE(Connected());
  ExpectReceived("");
}

}   // namespace
}   // namespace tty_test
