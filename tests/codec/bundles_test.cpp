// Attribute bundles: start-up contents, SET_..._REP member lists that are
// short or too long, refused bundle numbers, and tone lists with their two
// closing zeros.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "cgiout/cgi_encode.h"
#include "tests/codec/codec_support.h"

using codec_test::record;

namespace {

// Copies the first count values of one tone list into a vector, so that a whole list compares in
// one EXPECT_EQ. The bundle must be below CGI_BUNDLES and count at most CGI_TONE_VALUES, as
// nothing here checks them.
std::vector<std::int16_t> Tones(int bundle, int count) {
  return std::vector<std::int16_t>(tonebun[bundle], tonebun[bundle] + count);
}

// Bundle number and values encoded as the host sends them, cursor at 0.
std::vector<unsigned char> Parameters(const std::vector<int>& values) {
  // Sets aside four bytes for each value. cgi_add_int returns the new end, which is where the next
  // value goes.
  std::vector<unsigned char> buf(values.size() * 4 + 1);
  int end = 0;
  for (int v : values) end = cgi_add_int(buf.data(), end, static_cast<std::int16_t>(v));
  // Cuts the buffer to the bytes written before adding the closing NUL. An empty list therefore
  // gives a lone NUL, the record behind the row "line: no number".
  buf.resize(static_cast<std::size_t>(end));
  buf.push_back(0);
  return std::vector<unsigned char>(buf.begin(), buf.end());
}

TEST(InitBundles, GivesEveryTableItsStartUpContents) {
  codec_test::fresh_interpreter();
  for (int b = 0; b < CGI_BUNDLES; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(linebun[b].type, 0);
    EXPECT_EQ(linebun[b].width, 1);
    EXPECT_EQ(linebun[b].colr_ind, 1);
    EXPECT_EQ(markerbun[b].type, 0);
    EXPECT_EQ(markerbun[b].size, 0);
    EXPECT_EQ(markerbun[b].colr_ind, 1);
    EXPECT_EQ(fillbun[b].int_style, 1);
    EXPECT_EQ(fillbun[b].style_ind, 1);
    EXPECT_EQ(fillbun[b].colr_ind, 1);
    const Gtext_bundle& t = textbun[b];
    const std::vector<int> text = {t.font_font, t.font_prec, t.char_expan, t.char_space, t.colr_ind,
                                   t.char_ht,   t.text_path, t.align_hor,  t.align_vert};
    // Comparing all nine members at once shows the whole bundle on a failure. Only the colour
    // index 1, the height 18 and the vertical alignment 3 differ from zero.
    EXPECT_EQ(text, (std::vector<int>{0, 0, 0, 0, 1, 18, 0, 0, 3}));
  }
  const std::vector<std::int16_t> two_notes = {60, 50, 57, 100};
  const std::vector<std::int16_t> scale = {60, 50, 62, 50, 64, 50, 65, 50,
                                           67, 50, 69, 50, 71, 50, 72, 100};
  const std::vector<std::int16_t> filler = {97, 10};
  for (int b = 0; b < CGI_BUNDLES; ++b) {
    // Bundles 0 and 2 share the two notes, bundle 1 has the scale, and the rest get the filler.
    const std::vector<std::int16_t>& head = b == 0 || b == 2 ? two_notes : b == 1 ? scale : filler;
    std::vector<std::int16_t> expected(head);
    // Padding with zeros makes the comparison cover the full list: for the two notes, each value
    // from the fifth on must be 0.
    expected.resize(CGI_TONE_VALUES, 0);
    EXPECT_EQ(Tones(b, CGI_TONE_VALUES), expected) << b;
  }
  EXPECT_EQ(line_index + marker_index + text_index + fill_index, 0);
  EXPECT_EQ(cgi_display_enable, 1);
  EXPECT_EQ(cgi_text_enable, 1);
  EXPECT_EQ(idle_enable, 0);
  EXPECT_EQ(touch_delay, 20);
}

// Puts a value other than the start value into each variable first, so the test passes only if
// init_bundles itself assigns them and does not lean on their static initial values.
TEST(InitBundles, SetsTheInterpretersStartValuesOverOldOnes) {
  line_index = 4;
  marker_index = 5;
  text_index = 6;
  fill_index = 7;
  idle_enable = 1;
  touch_delay = 50;
  cgi_display_enable = 0;
  cgi_text_enable = 0;
  EXPECT_EQ(init_bundles(), 0);
  EXPECT_EQ(line_index + marker_index + text_index + fill_index, 0);
  EXPECT_EQ(idle_enable, 0);
  EXPECT_EQ(touch_delay, 20);
  EXPECT_EQ(cgi_display_enable + cgi_text_enable, 2);
}

using Setter = int (*)(const unsigned char*);

// A null bundle_key means that the snapshot must come out unchanged, whether the call succeeds
// with nothing to store or refuses the number. Otherwise contents is the full text of that row
// afterwards, kept members included.
struct RepCase {
  const char* what;
  Setter set;
  std::vector<int> params;   // bundle number, then members
  int result;
  const char* bundle_key;   // the one row that changes, or nullptr
  const char* contents;
};

// Each case edits one row of a fresh snapshot and compares it with the whole state after the call,
// so a stray write to another row in the snapshot fails too. For {5, 2, 0} bundle 5 gets type 2
// and width 0 and keeps its colour 1, hence "2 0 1".
TEST(SetRep, FillsMembersInOrderAndKeepsTheRest) {
  const RepCase cases[] = {
      {"line 5: two of three", set_line_rep, {5, 2, 0}, 0, "linebun[5]", "2 0 1"},
      {"line 19: all three", set_line_rep, {19, 3, 4, 0}, 0, "linebun[19]", "3 4 0"},
      {"line 0: surplus", set_line_rep, {0, 7, 8, 9, 10, 11}, 0, "linebun[0]", "7 8 9"},
      {"line: number only", set_line_rep, {5}, 0, nullptr, nullptr},
      {"marker 2: one", set_marker_rep, {2, 4}, 0, "markerbun[2]", "4 0 1"},
      {"marker: number only", set_marker_rep, {2}, 0, nullptr, nullptr},
      {"fill 3: negative", set_fill_rep, {3, -1, -32767, 0}, 0, "fillbun[3]", "-1 -32767 0"},
      {"fill: number only", set_fill_rep, {3}, 0, nullptr, nullptr},
      {"text 7: twelve",
       set_text_rep,
       {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       0,
       "textbun[7]",
       "1 2 3 4 5 6 7 8 9"},
      {"text 7: four", set_text_rep, {7, 2, 1, 1, 1}, 0, "textbun[7]", "2 1 1 1 1 18 0 0 3"},
      {"text: number only", set_text_rep, {7}, 0, nullptr, nullptr},
      // refused bundle numbers: -1 and nothing changes
      {"line 20", set_line_rep, {20, 1, 2, 3}, -1, nullptr, nullptr},
      {"marker -1", set_marker_rep, {-1, 1, 2, 3}, -1, nullptr, nullptr},
      {"fill 256", set_fill_rep, {256, 1, 2, 3}, -1, nullptr, nullptr},   // not cut to 8 bits
      {"text 32767", set_text_rep, {32767, 1}, -1, nullptr, nullptr},
      {"line: no number", set_line_rep, {}, -1, nullptr, nullptr},
  };
  for (const RepCase& c : cases) {
    codec_test::fresh_interpreter();
    codec_test::Snapshot expected = codec_test::snapshot();
    if (c.bundle_key != nullptr) expected[c.bundle_key] = c.contents;
    auto buf = Parameters(c.params);
    // The setters read from the shared cursor, not from the start of the buffer, so a position
    // left by an earlier case would make them miss the bundle number.
    cgi_ptr = 0;
    EXPECT_EQ(c.set(buf.data()), c.result) << c.what;
    EXPECT_EQ(codec_test::snapshot(), expected) << c.what;
  }
}

// The byte 61 begins a number whose remainder never comes. Each of the five setters must treat
// that like an absent bundle number and return -1.
TEST(SetRep, ACutShortNumberIsMissing) {
  codec_test::fresh_interpreter();
  for (Setter set : {set_line_rep, set_marker_rep, set_text_rep, set_fill_rep, set_sound_rep}) {
    auto buf = record("61");
    cgi_ptr = 0;
    EXPECT_EQ(set(buf.data()), -1);
  }
}

// Here stored is the smaller of sent and 253; the surplus is dropped without making the call fail.
struct ToneCase {
  const char* what;
  int stored;   // values taken from the list
  int sent;     // values in the element
};

TEST(SetSoundRep, StoresUpTo253ValuesAndTwoClosingZeros) {
  const ToneCase cases[] = {
      {"four values", 4, 4},    {"no values", 0, 0},      {"one value", 1, 1},
      {"253 values", 253, 253}, {"300 values", 253, 300}, {"254 values", 253, 254},
  };
  for (const ToneCase& c : cases) {
    codec_test::fresh_interpreter();
    const int bundle = 3;
    // Marks each slot with its own negative value. The values sent are positive and the closing
    // ones zero, so a slot that was not written can be told from both.
    for (int i = 0; i < CGI_TONE_VALUES; ++i)
      tonebun[bundle][i] = static_cast<std::int16_t>(-1000 - i);
    std::vector<int> params = {bundle};
    for (int i = 1; i <= c.sent; ++i) params.push_back(i);
    auto buf = Parameters(params);
    cgi_ptr = 0;
    EXPECT_EQ(set_sound_rep(buf.data()), 0) << c.what;
    for (int i = 0; i < CGI_TONE_VALUES; ++i) {
      // With one value sent, slot 0 holds 1, slots 1 and 2 hold the closing zeros, and slot 3
      // still holds -1003. With 300 sent, slots 0 to 252 hold 1 to 253 and the next two are zero.
      int expected = -1000 - i;   // keeps its contents
      if (i < c.stored) expected = i + 1;
      else if (i < c.stored + 2) expected = 0;   // the closing zeros
      ASSERT_EQ(tonebun[bundle][i], expected) << c.what << " value " << i;
    }
    // Every other tone bundle keeps its start-up list.
    EXPECT_EQ(Tones(4, 4), (std::vector<std::int16_t>{97, 10, 0, 0})) << c.what;
  }
}

// 20 is the first number past the table and -1 the last before it, so both bounds are tested at
// their edge.
TEST(SetSoundRep, RefusesBundleNumbersOutsideTheTable) {
  for (int number : {20, -1, 300}) {
    codec_test::fresh_interpreter();
    const codec_test::Snapshot before = codec_test::snapshot();
    auto buf = Parameters({number, 1, 2});
    cgi_ptr = 0;
    EXPECT_EQ(set_sound_rep(buf.data()), -1) << number;
    EXPECT_EQ(codec_test::snapshot(), before) << number;
  }
}

TEST(SetRep, WorksThroughTheDispatcherAfterTheOpcodeAndSubCode) {
  // The record as it arrives: the bundle setter continues where the
  // dispatcher left the cursor.
  codec_test::fresh_interpreter();
  // The cursor is not set by hand here, unlike in the direct setter calls. After 32 2A the bytes
  // 45 42 40 read as 5, 2 and 0: bundle 5 gets type 2 and width 0, and its colour stays 1.
  char name[CGI_NAME_SIZE];
  auto line = record("32 2A 45 42 40");
  cgi_decode(line.data(), name);
  EXPECT_EQ(linebun[5].type, 2);
  EXPECT_EQ(linebun[5].width, 0);
  EXPECT_EQ(linebun[5].colr_ind, 1);
  auto tone = record("37 20 4D 41 4A 4B");
  cgi_decode(tone.data(), name);
  // 41 selects bundle 1, and 4A and 4B are the values 10 and 11. Two closing zeros follow, and the
  // 64 is the fifth value of the start-up scale, which shows that nothing past the zeros was
  // cleared.
  EXPECT_EQ(Tones(1, 5), (std::vector<std::int16_t>{10, 11, 0, 0, 64}));
}

}   // namespace
