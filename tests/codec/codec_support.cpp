// Helpers shared by the codec tests (see codec_support.h).
#include "tests/codec/codec_support.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "tests/codec/recorder.h"

namespace codec_test {
namespace {

// Turns hex text into records and back, puts the interpreter's global state back to start-up, and
// renders that state as text a test can compare. These five arrays tie the last two jobs together:
// fresh_interpreter copies the bundle tables into them once they are set up, and snapshot reports
// a bundle only where it differs from its copy. So fresh_interpreter has to run before the first
// snapshot; until then the copies are all zero and the comparison is with zeros.
Gline_bundle g_line0[CGI_BUNDLES];
Gmarker_bundle g_marker0[CGI_BUNDLES];
Gfill_bundle g_fill0[CGI_BUNDLES];
Gtext_bundle g_text0[CGI_BUNDLES];
std::int16_t g_tone0[CGI_BUNDLES][CGI_TONE_VALUES];

// Coordinates print as "h,v", the form the expected values in the test tables use.
std::string Pt(CGI_Point p) { return std::to_string(p.h) + "," + std::to_string(p.v); }

// Copies the row's bytes into an int16 array and prints them in member order, so a three-member
// row reads "2 0 1". A member of another type would be cut into int16 pieces and print as
// meaningless numbers.
template <typename Row>
std::string Fields(const Row& row) {
  // Bundle records are plain rows of int16 members.
  std::int16_t values[sizeof(Row) / sizeof(std::int16_t)];
  std::memcpy(values, &row, sizeof(Row));
  std::string out;
  for (std::int16_t v : values) {
    if (!out.empty()) out += ' ';
    out += std::to_string(v);
  }
  return out;
}

// Taking both tables as references to arrays of CGI_BUNDLES rows makes the compiler reject a table
// of another length.
template <typename Row>
void AddChanged(Snapshot& s, const char* name, const Row (&now)[CGI_BUNDLES],
                const Row (&start)[CGI_BUNDLES]) {
  for (int b = 0; b < CGI_BUNDLES; ++b) {
    // A row of int16 members has no padding, so comparing bytes is the same as comparing values.
    if (std::memcmp(&now[b], &start[b], sizeof(Row)) != 0) {
      s[std::string(name) + "[" + std::to_string(b) + "]"] = Fields(now[b]);
    }
  }
}

}   // namespace

// Splits on white space and reads each token as base 16. std::stoul throws on a token that does
// not start as a hex number, and the cast keeps only the low 8 bits. Empty text gives a record of
// just the NUL.
std::vector<unsigned char> record(const std::string& hex_text) {
  std::vector<unsigned char> out;
  std::istringstream in(hex_text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<unsigned char>(std::stoul(byte, nullptr, 16)));
  out.push_back(0);
  return std::vector<unsigned char>(out.begin(), out.end());   // capacity == size
}

std::string bytes(const std::string& hex_text) {
  std::vector<unsigned char> r = record(hex_text);
  // Leaves off the NUL that record() put at the end.
  return std::string(r.begin(), r.end() - 1);
}

std::string hex(const unsigned char* data, std::size_t n) {
  std::string out;
  // Room for two digits and snprintf's terminator.
  char two[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", data[i]);
    if (i) out += ' ';
    out += two;
  }
  return out;
}

void fresh_interpreter() {
  // Clearing the tables first means a value init_bundles does not set is 0, not a leftover from
  // the case before.
  std::memset(linebun, 0, sizeof linebun);
  std::memset(markerbun, 0, sizeof markerbun);
  std::memset(fillbun, 0, sizeof fillbun);
  std::memset(textbun, 0, sizeof textbun);
  std::memset(tonebun, 0, sizeof tonebun);
  display_mode = 0;
  init_bundles();
  pen_point = {0, 0};
  tc_point = {0, 0};
  cgi_pt = {0, 0};
  cgi_value = 0;
  cgi_ptr = 0;
  // The copies must be taken after init_bundles; taken earlier, they would make the start-up
  // values themselves show up as changes.
  std::memcpy(g_line0, linebun, sizeof linebun);
  std::memcpy(g_marker0, markerbun, sizeof markerbun);
  std::memcpy(g_fill0, fillbun, sizeof fillbun);
  std::memcpy(g_text0, textbun, sizeof textbun);
  std::memcpy(g_tone0, tonebun, sizeof tonebun);
  // Comes last, so a call logged while setting up does not stay in the log.
  codec_test::reset();
}

Snapshot snapshot() {
  Snapshot s;
  s["pen_point"] = Pt(pen_point);
  s["tc_point"] = Pt(tc_point);
  s["cgi_display_enable"] = std::to_string(cgi_display_enable);
  s["cgi_text_enable"] = std::to_string(cgi_text_enable);
  s["display_mode"] = std::to_string(display_mode);
  s["idle_enable"] = std::to_string(idle_enable);
  s["touch_delay"] = std::to_string(touch_delay);
  s["line_index"] = std::to_string(line_index);
  s["marker_index"] = std::to_string(marker_index);
  s["text_index"] = std::to_string(text_index);
  s["fill_index"] = std::to_string(fill_index);
  const codec_test::ClipWindow& w = codec_test::clip_window();
  s["clip_window"] = Pt(w.bl) + " " + Pt(w.tr);
  AddChanged(s, "linebun", linebun, g_line0);
  AddChanged(s, "markerbun", markerbun, g_marker0);
  AddChanged(s, "fillbun", fillbun, g_fill0);
  AddChanged(s, "textbun", textbun, g_text0);
  for (int b = 0; b < CGI_BUNDLES; ++b) {
    std::string changed;
    for (int i = 0; i < CGI_TONE_VALUES; ++i) {
      if (tonebun[b][i] != g_tone0[b][i]) {
        if (!changed.empty()) changed += ' ';
        changed += std::to_string(i) + "=" + std::to_string(tonebun[b][i]);
      }
    }
    // An unchanged bundle adds no key, so a test need only name the tone rows it expects to
    // change.
    if (!changed.empty()) s["tonebun[" + std::to_string(b) + "]"] = changed;
  }
  return s;
}

}   // namespace codec_test
