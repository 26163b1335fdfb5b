// The element dispatcher, case by case: each row carries out some records
// first, then one record, and expects its result, the name written, the
// renderer and lamp calls in order, and exactly the listed state changes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "tests/codec/codec_support.h"
#include "tests/codec/recorder.h"

using codec_test::record;
using codec_test::Snapshot;

namespace {

using Calls = std::vector<std::string>;

// Runs single records through cgi_decode and checks everything they leave behind: the result, the
// name, the recorded calls, the interpreter's state and the cursor. One table of these rows drives
// the main test, and a second test checks that the table's names cover a fixed list of elements.
// The remaining tests take up what a row cannot express, such as drawing switched off, flags that
// are already on at start-up, and the host's state around TC text. The interpreter keeps its state
// in globals, so tests that depend on that state call fresh_interpreter before each case.
struct DecodeCase {
  const char* before;   // records carried out first, separated by "|"
  const char* record;
  // 0 for a recognised element, even when its parameters are missing or refused; -1 when the
  // opcode or escape sub-code is not known or is cut short.
  int result;
  const char* name;   // buf2 afterwards
  // Compared as a whole list, so an extra, missing or reordered call fails the row.
  Calls calls;
  Snapshot changes;   // state that differs afterwards; everything else stays
};

// As the before field, this splits into no parts, so no record is carried out first. It differs
// from an empty record field, which does run, as a lone NUL.
const char* const kNone = "";
// The name cgi_decode leaves in the buffer when it returns -1.
const char* const kUnknown = "CGI_DECODE";

// A clip window, a text bundle, a pen and a TC position all set away from
// their start values.
const char* const kHostSetUp = "37 20 49 4A 60 54|23 45 46|35 30 47|32 25 45 45 69 4C 66 48";

// Built on the first call and then shared by the tests that walk it. To read a row, decode its
// integers: a byte with bit 5 set is followed by another; the first byte carries the sign in bit 4
// and four bits of magnitude, and each later byte adds five bits. In "35 20 68 45" the opcode is
// 35 20, and 68 45 is 8 * 32 + 5 = 261, whose low 8 bits select line bundle 5. A bundle listed
// under changes is printed whole, so it also shows members the record did not supply.
const std::vector<DecodeCase>& DecodeCases() {
  static const std::vector<DecodeCase> cases = {
      // --- records that are not elements: -1, nothing changes
      {kNone, "", -1, kUnknown, {}, {}},
      {kNone, "30 35", -1, kUnknown, {}, {}},
      {kNone, "30", -1, kUnknown, {}, {}},
      {kNone, "21 4A 60 54", -1, kUnknown, {}, {}},
      {kNone, "FF FF 41", -1, kUnknown, {}, {}},
      {kNone, "34 30", -1, kUnknown, {}, {}},
      {kNone, "37 20", -1, kUnknown, {}, {}},      // escape without sub-code
      {kNone, "37 20 61", -1, kUnknown, {}, {}},   // sub-code cut short
      {kNone, "37 20 40", -1, kUnknown, {}, {}},   // sub-codes 0, 3..7, 17, -1
      {kNone, "37 20 43 41", -1, kUnknown, {}, {}},
      {kNone, "37 20 44", -1, kUnknown, {}, {}},
      {kNone, "37 20 45", -1, kUnknown, {}, {}},
      {kNone, "37 20 46", -1, kUnknown, {}, {}},
      {kNone, "37 20 47 41", -1, kUnknown, {}, {}},
      {kNone, "37 20 60 51 41", -1, kUnknown, {}, {}},
      {kNone, "37 20 51 41", -1, kUnknown, {}, {}},
      {kNone, "37 20 6F 5F", -1, kUnknown, {}, {}},   // sub-code 511
      {kNone, "37 20 68 41", -1, kUnknown, {}, {}},   // 257: compared in 16 bits, not 8

      // --- CGOP_POLYLINE
      {kNone, "20", 0, "CGOP_POLYLINE", {}, {}},
      {kNone, "20 4A 60 54", 0, "CGOP_POLYLINE", {}, {}},
      {kNone, "20 4A 60 54 69 4C 66 48", 0, "CGOP_POLYLINE", {"draw_line(10,20 300,200)"}, {}},
      {kNone,
       "20 4A 60 54 69 4C 66 48 45 46",
       0,
       "CGOP_POLYLINE",
       {"draw_line(10,20 300,200)", "draw_line(300,200 5,6)"},
       {}},
      {kNone, "20 4A 60 54 69 4C 66 48 45", 0, "CGOP_POLYLINE", {"draw_line(10,20 300,200)"}, {}},
      {kNone,
       "20 4A 60 54 69 4C 66 48 45 61",
       0,
       "CGOP_POLYLINE",
       {"draw_line(10,20 300,200)"},
       {}},
      {kNone, "20 51 51 40 70 40", 0, "CGOP_POLYLINE", {"draw_line(65535,65535 0,0)"}, {}},

      // --- CGOP_TEXT
      {kNone,
       "23 4A 60 54 98 41 42 9C",
       0,
       "CGOP_TEXT",
       {"draw_string(AB,1) at 10,20 text 0"},
       {{"pen_point", "10,20"}}},
      {"35 30 45",
       "23 4A 60 54 98 41 9C 42",
       0,
       "CGOP_TEXT",
       {"draw_string(A,1) at 10,20 text 5"},
       {{"pen_point", "10,20"}}},
      {kNone,
       "23 4A 60 54",
       0,
       "CGOP_TEXT",
       {"draw_string(,1) at 10,20 text 0"},
       {{"pen_point", "10,20"}}},
      {kNone,
       "23 51 51 98 41 9C",
       0,
       "CGOP_TEXT",
       {"draw_string(A,1) at 65535,65535 text 0"},
       {{"pen_point", "65535,65535"}}},
      // The reader does not test bit 7: SOS (0x98) reads as the integer -8,
      // and the string then has no start.
      {kNone,
       "23 4A 98 41 9C",
       0,
       "CGOP_TEXT",
       {"draw_string(,1) at 10,65528 text 0"},
       {{"pen_point", "10,65528"}}},
      {kNone, "23 4A", 0, "CGOP_TEXT", {}, {}},
      {kNone, "23", 0, "CGOP_TEXT", {}, {}},

      // --- CGOP_FILL_AREA and CGOP_INVERT_AREA: the points' bounding box
      {kNone, "26 4A 66 48 69 4C 45", 0, "CGOP_FILL_AREA", {"fill_rect(10,5 300,200)"}, {}},
      {kNone, "26 69 4C 45 4A 66 48 45 66 48", 0, "CGOP_FILL_AREA", {"fill_rect(5,5 300,200)"}, {}},
      {kNone, "26 4A 60 54", 0, "CGOP_FILL_AREA", {"fill_rect(10,20 10,20)"}, {}},
      {kNone, "26 4A 4A 51 4A", 0, "CGOP_FILL_AREA", {"fill_rect(10,10 65535,10)"}, {}},
      {kNone, "26", 0, "CGOP_FILL_AREA", {"fill_rect(0,0 0,0)"}, {}},
      {"20 45 46", "26", 0, "CGOP_FILL_AREA", {"fill_rect(5,6 5,6)"}, {}},   // cgi_pt as left
      {kNone, "26 4A", 0, "CGOP_FILL_AREA", {"fill_rect(10,0 10,0)"}, {}},   // h read, v old
      {kNone, "26 4A 60 54 69", 0, "CGOP_FILL_AREA", {"fill_rect(10,20 10,20)"}, {}},
      {kNone, "3A 37 4A 66 48 69 4C 45", 0, "CGOP_INVERT_AREA", {"invert_rect(10,5 300,200)"}, {}},
      {kNone, "3A 37 45 45", 0, "CGOP_INVERT_AREA", {"invert_rect(5,5 5,5)"}, {}},
      {kNone, "3A 37", 0, "CGOP_INVERT_AREA", {"invert_rect(0,0 0,0)"}, {}},

      // --- CGOP_CLEAR_WS: only text_index goes back
      {"35 30 45|35 20 43|36 20 42|35 24 41",
       "30 34",
       0,
       "CGOP_CLEAR_WS",
       {"init_window()", "clear_screen(0)"},
       {{"text_index", "0"}}},
      {kNone, "30 34 45 46", 0, "CGOP_CLEAR_WS", {"init_window()", "clear_screen(0)"}, {}},

      // --- CGOP_SET_WS_WIN
      {kNone,
       "32 25 4A 66 48 69 4C 45",
       0,
       "CGOP_SET_WS_WIN",
       {"set_window(10,5 300,200)"},
       {{"clip_window", "10,5 300,200"}}},
      {kNone, "32 25 4A 45 4A 66 48", 0, "CGOP_SET_WS_WIN", {}, {}},   // one h: no width
      {kNone, "32 25 45 45 69 4C 45", 0, "CGOP_SET_WS_WIN", {}, {}},   // one v: no height
      {kNone, "32 25 4A 60 54", 0, "CGOP_SET_WS_WIN", {}, {}},
      {kNone, "32 25", 0, "CGOP_SET_WS_WIN", {}, {}},

      // --- the SET_..._REP elements (contents in detail: test_bundles)
      {kNone, "32 2A 45 42 40", 0, "CGOP_SET_LINE_REP", {}, {{"linebun[5]", "2 0 1"}}},
      {kNone, "32 2B 41 43 44 45 46", 0, "CGOP_SET_MARKER_REP", {}, {{"markerbun[1]", "3 4 5"}}},
      {kNone,
       "32 2C 42 41 42 43 44 45 46 47 48 49 4A 4B 4C",
       0,
       "CGOP_SET_TEXT_REP",
       {},
       {{"textbun[2]", "1 2 3 4 5 6 7 8 9"}}},
      {kNone, "32 2D 4F 44", 0, "CGOP_SET_FILL_REP", {}, {{"fillbun[15]", "4 1 1"}}},
      {kNone, "32 2D 60 54 44", 0, "CGOP_SET_FILL_REP", {}, {}},   // bundle 20: refused, still 0
      {kNone, "32 2A 51 44", 0, "CGOP_SET_LINE_REP", {}, {}},      // bundle -1
      {kNone, "32 2B", 0, "CGOP_SET_MARKER_REP", {}, {}},

      // --- index elements: low 8 bits, below 20
      {kNone, "35 20 43", 0, "CGOP_SET_LINE_IND", {}, {{"line_index", "3"}}},
      {kNone, "35 20 60 53", 0, "CGOP_SET_LINE_IND", {}, {{"line_index", "19"}}},
      {kNone, "35 20 60 54", 0, "CGOP_SET_LINE_IND", {}, {}},                      // 20
      {kNone, "35 20 67 5F", 0, "CGOP_SET_LINE_IND", {}, {}},                      // 255
      {kNone, "35 20 68 45", 0, "CGOP_SET_LINE_IND", {}, {{"line_index", "5"}}},   // 261
      {kNone, "35 20 51", 0, "CGOP_SET_LINE_IND", {}, {}},   // -1: low 8 bits 255
      {kNone, "35 20 7F 54", 0, "CGOP_SET_LINE_IND", {}, {{"line_index", "12"}}},   // -500: 0xFE0C
      {"35 20 43", "35 20", 0, "CGOP_SET_LINE_IND", {}, {}},
      {"35 20 43", "35 20 61", 0, "CGOP_SET_LINE_IND", {}, {}},
      {kNone, "35 24 4A", 0, "CGOP_SET_MARKER_IND", {}, {{"marker_index", "10"}}},
      {kNone, "35 24 60 5F", 0, "CGOP_SET_MARKER_IND", {}, {}},
      {kNone, "35 30 60 53", 0, "CGOP_SET_TEXT_IND", {}, {{"text_index", "19"}}},
      {kNone, "35 30 60 54", 0, "CGOP_SET_TEXT_IND", {}, {}},
      {kNone, "36 20 42 45", 0, "CGOP_SET_FILL_IND", {}, {{"fill_index", "2"}}},
      {kNone, "36 20 6F 60", 0, "CGOP_SET_FILL_IND", {}, {}},

      // --- the enable elements leave everything drawn
      {kNone, "37 21", 0, "CGOP_NO_DRAW", {}, {}},
      {kNone, "37 22 45", 0, "CGOP_NO_TEXT", {}, {}},

      // --- escapes: lamps
      {kNone, "37 20 41 61 5D", 0, "CGESC_LAMP_ON", {"set_lamp(61,1)"}, {}},
      {kNone, "37 20 41 52", 0, "CGESC_LAMP_ON", {"set_lamp(-2,1)"}, {}},   // passed on unchanged
      {kNone, "37 20 41", 0, "CGESC_LAMP_ON", {}, {}},
      {kNone, "37 20 42 45 46", 0, "CGESC_LAMP_OFF", {"set_lamp(5,0)"}, {}},
      {kNone, "37 20 42 61", 0, "CGESC_LAMP_OFF", {}, {}},
      {kNone, "37 20 60 50 60 56", 0, "CGESC_LAMP_FLASH", {"set_lamp(22,2)"}, {}},
      {kNone, "37 20 60 50", 0, "CGESC_LAMP_FLASH", {}, {}},

      // --- escapes: TC position and TC text
      {kNone, "37 20 49 4A 60 54", 0, "CGESC_TC_POS", {}, {{"tc_point", "10,20"}}},
      {kNone, "37 20 49 4A", 0, "CGESC_TC_POS", {}, {{"tc_point", "10,0"}}},
      {"20 45 46", "37 20 49", 0, "CGESC_TC_POS", {}, {{"tc_point", "5,6"}}},
      {kHostSetUp,
       "37 20 48 98 48 49 9C",
       0,
       "CGESC_TC_TEXT",
       {"save_window()", "init_window()", "draw_string(HI,1) at 10,20 text 0", "restore_window()"},
       {}},
      {kNone,
       "37 20 48",
       0,
       "CGESC_TC_TEXT",
       {"save_window()", "init_window()", "draw_string(,1) at 0,0 text 0", "restore_window()"},
       {}},

      // --- escapes: idle reports, sound, screen mode, touch delay
      {kNone, "37 20 4A", 0, "CGESC_IDLE_ENABLE", {}, {{"idle_enable", "1"}}},
      {"37 20 4A", "37 20 4B", 0, "CGESC_IDLE_DISABLE", {}, {{"idle_enable", "0"}}},
      {kNone, "37 20 4C 45", 0, "CGESC_SOUND", {}, {}},
      {kNone, "37 20 4C", 0, "CGESC_SOUND", {}, {}},
      {kNone,
       "37 20 4D 43 41 42 43 44",
       0,
       "CGESC_SET_SOUND_REP",
       {},
       {{"tonebun[3]", "0=1 1=2 2=3 3=4"}}},
      {kNone, "37 20 4D 60 54 41", 0, "CGESC_SET_SOUND_REP", {}, {}},   // bundle 20 refused
      {kNone, "37 20 4D", 0, "CGESC_SET_SOUND_REP", {}, {}},
      {kNone, "37 20 4E 40", 0, "CGESC_SCREEN_MODE", {}, {{"display_mode", "1"}}},
      {kNone, "37 20 4E 42", 0, "CGESC_SCREEN_MODE", {}, {{"display_mode", "1"}}},
      {kNone, "37 20 4E 51", 0, "CGESC_SCREEN_MODE", {}, {{"display_mode", "1"}}},
      {"37 20 4E 40", "37 20 4E 41", 0, "CGESC_SCREEN_MODE", {}, {{"display_mode", "0"}}},
      {"37 20 4E 40", "37 20 4E", 0, "CGESC_SCREEN_MODE", {}, {}},
      {kNone, "37 20 4F 41", 0, "CGESC_TOUCH_DELAY", {}, {{"touch_delay", "1"}}},
      {kNone, "37 20 4F 63 43", 0, "CGESC_TOUCH_DELAY", {}, {{"touch_delay", "99"}}},
      {kNone, "37 20 4F 40", 0, "CGESC_TOUCH_DELAY", {}, {}},
      {kNone, "37 20 4F 63 44", 0, "CGESC_TOUCH_DELAY", {}, {}},   // 100
      {kNone, "37 20 4F 55", 0, "CGESC_TOUCH_DELAY", {}, {}},      // -5
      {kNone, "37 20 4F", 0, "CGESC_TOUCH_DELAY", {}, {}},
  };
  return cases;
}

// std::getline finds nothing in an empty string, so "" gives an empty list, and a separator at the
// very end adds no empty part. Two separators in a row do give an empty part, which as a record is
// refused with -1.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string part;
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// Names the row in a failure message, since every row runs inside the same test: "[35 20 43] 35
// 20" is the record 35 20 after the set-up record 35 20 43.
std::string Label(const DecodeCase& c) { return std::string("[") + c.before + "] " + c.record; }

// Each row starts from start-up state, carries out its set-up records, and takes a snapshot. The
// row's changes are laid over that snapshot to give the expected state, so a variable the row does
// not mention has to keep its value. A row can add or replace an entry this way but cannot remove
// one.
TEST(CgiDecode, CarriesOutEachElementAsItsRowSays) {
  for (const DecodeCase& c : DecodeCases()) {
    codec_test::fresh_interpreter();
    char name[CGI_NAME_SIZE];
    for (const std::string& r : Split(c.before, '|')) {
      auto before = record(r);
      // Set-up records must be valid elements. ASSERT leaves the whole test at the first one that
      // is not, because later checks would start from the wrong state.
      ASSERT_EQ(cgi_decode(before.data(), name), 0) << Label(c);
    }
    // Set-up records may draw too: "23 45 46" logs a draw_string. Only the log is emptied here;
    // the state they set up, such as the clip window, has to stay.
    codec_test::calls().clear();
    // Taken after the set-up records, so their effects belong to the expected state. In the
    // CGOP_CLEAR_WS row, line index 3, fill index 2 and marker index 1 are carried over, and only
    // text_index is overwritten, from 5 to 0.
    Snapshot expected = codec_test::snapshot();
    for (const auto& [key, value] : c.changes) expected[key] = value;

    auto buf = record(c.record);
    // A copy to compare with afterwards, since cgi_decode is handed the writable buffer itself.
    const auto original = buf;
    // Wipes the name the set-up records left. Without this, a row such as "35 20" after "35 20 43"
    // would find CGOP_SET_LINE_IND in the buffer even if the second call wrote nothing.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(cgi_decode(buf.data(), name), c.result) << Label(c);
    EXPECT_STREQ(name, c.name) << Label(c);
    EXPECT_EQ(codec_test::calls(), c.calls) << Label(c);
    // A row with no changes is a strict check too: for TC text it demands that the text index, pen
    // and clip window are all as the set-up left them.
    EXPECT_EQ(codec_test::snapshot(), expected) << Label(c);
    EXPECT_EQ(buf, original) << Label(c) << ": the record is only read";
    // The cursor may rest on the NUL but not go beyond it: for "20" the length is 1, so cgi_ptr
    // may be at most 1.
    EXPECT_LE(cgi_ptr, std::strlen(reinterpret_cast<const char*>(buf.data()))) << Label(c);
  }
}

// Decodes nothing itself; it only looks at the name column of the table. Together with the test
// above, which proves that each row really produces its name, it shows that each element listed
// here is reached. A new element needs both a row and an entry in this list.
TEST(CgiDecode, TheCasesCoverEveryElementAndEscape) {
  const char* const names[] = {
      "CGOP_POLYLINE",     "CGOP_TEXT",          "CGOP_FILL_AREA",      "CGOP_CLEAR_WS",
      "CGOP_SET_WS_WIN",   "CGOP_SET_LINE_REP",  "CGOP_SET_MARKER_REP", "CGOP_SET_TEXT_REP",
      "CGOP_SET_FILL_REP", "CGOP_SET_LINE_IND",  "CGOP_SET_MARKER_IND", "CGOP_SET_TEXT_IND",
      "CGOP_SET_FILL_IND", "CGOP_NO_DRAW",       "CGOP_NO_TEXT",        "CGOP_INVERT_AREA",
      "CGESC_LAMP_ON",     "CGESC_LAMP_OFF",     "CGESC_TC_TEXT",       "CGESC_TC_POS",
      "CGESC_IDLE_ENABLE", "CGESC_IDLE_DISABLE", "CGESC_SOUND",         "CGESC_SET_SOUND_REP",
      "CGESC_SCREEN_MODE", "CGESC_TOUCH_DELAY",  "CGESC_LAMP_FLASH"};
  std::set<std::string> covered;
  // Refused rows put CGI_DECODE in the set as well, which does no harm because only the listed
  // names are looked up.
  for (const DecodeCase& c : DecodeCases()) covered.insert(c.name);
  // EXPECT carries on after a failure, so one run reports all the names that lack a row.
  for (const char* n : names) EXPECT_TRUE(covered.count(n)) << n;
}

// TC text draws with its own window, position and text bundle 0 in the middle of the host's work.
// The test gives the host different values for all of these, draws a TC text, checks that the
// host's values are back, and then draws a host text to see them in use.
TEST(CgiDecode, TcTextPutsBackTheHostsTextBundlePenAndClipWindow) {
  codec_test::fresh_interpreter();
  char name[CGI_NAME_SIZE];
  for (const std::string& r : Split(kHostSetUp, '|')) {
    auto buf = record(r);
    cgi_decode(buf.data(), name);
  }
  // Kept as a copy, so the later check compares with the window from before the TC text and not
  // with the current one.
  const codec_test::ClipWindow host_window = codec_test::clip_window();
  // Shows that the set-up took effect; otherwise an unchanged start-up window would pass as a
  // restored one. The corners come from 45 45 69 4C 66 48: 5, 5, 9 * 32 + 12 = 300 and 6 * 32 + 8
  // = 200.
  ASSERT_EQ(host_window, (codec_test::ClipWindow{{5, 5}, {300, 200}}));
  ASSERT_EQ(text_index, 7);

  // 98 opens the string and 9C closes it; 54 43 between them are its two characters.
  auto tc = record("37 20 48 98 54 43 9C");
  cgi_decode(tc.data(), name);
  EXPECT_EQ(text_index, 7);
  // The pen is where the host's "23 45 46" put it, at 5,6, and not at the TC position 10,20.
  EXPECT_EQ(pen_point.h, 5);
  EXPECT_EQ(pen_point.v, 6);
  EXPECT_EQ(codec_test::clip_window(), host_window);
  EXPECT_TRUE(codec_test::text_clip_reset());

  // The host's own text then draws where and how it asked before.
  codec_test::calls().clear();
  auto text = record("23 51 51 98 41 9C");
  cgi_decode(text.data(), name);
  // "text 7" is the host's bundle; a bundle left over from the TC text would show as "text 0". The
  // position 51 51 reads as -1,-1, which is 65535,65535 in unsigned coordinates.
  EXPECT_EQ(codec_test::calls(), Calls{"draw_string(A,1) at 65535,65535 text 7"});
}

// Holds the expected calls only; the result and the state are not compared for these rows.
struct DisabledCase {
  const char* record;
  Calls calls;
};

// The first four records are ones that draw when the flag is on: the polyline, for example, gives
// draw_line(10,20 300,200) in the main table. Here they must log nothing, while the window, clear
// and lamp elements still make their calls.
TEST(CgiDecode, WithDrawingOffOnlyTheClipWindowAndNonDrawingWorkRemain) {
  // Nothing in the system turns drawing off; the elements still test the flag.
  const DisabledCase cases[] = {
      {"20 4A 60 54 69 4C 66 48", {}},
      {"26 4A 66 48 69 4C 45", {}},
      {"3A 37 4A 66 48 69 4C 45", {}},
      {"23 4A 60 54 98 41 9C", {}},
      {"32 25 4A 66 48 69 4C 45", {"set_window(10,5 300,200)"}},
      {"30 34", {"init_window()", "clear_screen(0)"}},
      {"37 20 41 45", {"set_lamp(5,1)"}},
  };
  for (const DisabledCase& c : cases) {
    codec_test::fresh_interpreter();
    // Set directly, because no element clears the flag: CGOP_NO_DRAW sets it to 1. It has to
    // follow fresh_interpreter, which leaves drawing enabled.
    cgi_display_enable = 0;
    char name[CGI_NAME_SIZE];
    auto buf = record(c.record);
    cgi_decode(buf.data(), name);
    EXPECT_EQ(codec_test::calls(), c.calls) << c.record;
  }
}

// Despite their names, both elements set their flag to 1. Both flags are already 1 at start-up, so
// the main table can only show "no change" for them; the effect is visible only when the flags
// start from 0.
TEST(CgiDecode, NoDrawAndNoTextSwitchTheirFlagOn) {
  struct FlagCase {
    const char* record;
    // Points at the interpreter's own variable, so it shows the value after the call.
    std::int16_t* flag;
  };
  const FlagCase cases[] = {{"37 21", &cgi_display_enable}, {"37 22", &cgi_text_enable}};
  for (const FlagCase& c : cases) {
    codec_test::fresh_interpreter();
    cgi_display_enable = 0;
    cgi_text_enable = 0;
    char name[CGI_NAME_SIZE];
    auto buf = record(c.record);
    EXPECT_EQ(cgi_decode(buf.data(), name), 0);
    EXPECT_EQ(*c.flag, 1) << c.record;
    // The chosen flag was just checked to be 1, so a sum of 1 means the other is still 0.
    EXPECT_EQ(cgi_display_enable + cgi_text_enable, 1) << c.record << ": the other flag stays";
  }
}

// Needs no fresh_interpreter, as only the result and the cursor are checked.
TEST(CgiDecode, AnEmptyRecordLeavesTheCursorOnItsNul) {
  // Also a two-byte opcode cut after its first byte: the cursor never
  // starts past the record's end.
  for (const char* r : {"", "30", "3A"}) {
    auto buf = record(r);
    char name[CGI_NAME_SIZE];
    EXPECT_EQ(cgi_decode(buf.data(), name), -1) << r;
    // The expected cursor is the record's length: 0 for the empty record and 1 for "30" and "3A".
    EXPECT_EQ(cgi_ptr, std::strlen(reinterpret_cast<const char*>(buf.data()))) << r;
  }
}

// Each coordinate is handled on its own, so one point can move both corners: 5,25 against the box
// 10,10 to 20,20 pulls the left edge to 5 and the top to 25. The last case shows why signedness
// matters: 65535 must widen the box to the right, whereas read as signed it would be -1 and move
// the left edge.
TEST(RectangleAdd, WidensTheBoxWithUnsignedComparisons) {
  struct BoxCase {
    CGI_Point bl, tr, p;
    CGI_Point bl_after, tr_after;
  };
  const BoxCase cases[] = {
      {{10, 10}, {20, 20}, {15, 15}, {10, 10}, {20, 20}},
      {{10, 10}, {20, 20}, {5, 25}, {5, 10}, {20, 25}},
      {{10, 10}, {20, 20}, {25, 5}, {10, 5}, {25, 20}},
      {{10, 10}, {20, 20}, {65535, 0}, {10, 0}, {65535, 20}},
  };
  for (const BoxCase& c : cases) {
    // rectangle_add changes the corners it is given, and the cases are const, so it works on
    // copies.
    CGI_Point bl = c.bl, tr = c.tr, p = c.p;
    EXPECT_EQ(rectangle_add(bl, tr, p), 0);
    EXPECT_EQ(bl.h, c.bl_after.h);
    EXPECT_EQ(bl.v, c.bl_after.v);
    EXPECT_EQ(tr.h, c.tr_after.h);
    EXPECT_EQ(tr.v, c.tr_after.v);
  }
}

}   // namespace
