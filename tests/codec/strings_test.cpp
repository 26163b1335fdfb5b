// The string parameter: text between SOS and ST, bytes from 0x80 dropped,
// at most 128 characters, handed to the text output while both enable
// flags are set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "tests/codec/codec_support.h"
#include "tests/codec/recorder.h"

using codec_test::record;

namespace {

struct StringCase {
  const char* record;   // the string parameter's bytes, cgi_ptr starting at 0
  std::string text;     // what temp_str holds and draw_string gets
  int cursor;           // cgi_ptr afterwards
};

const StringCase kStringCases[] = {
    {"41 98 48 49 E9 21 9C 42", "HI!", 6},   // before SOS, 0xE9 and after ST are not taken
    {"98 41 42 9C", "AB", 3},
    {"98 41 42", "AB", 3},                  // no ST: the string ends with the record
    {"98 9C 41 9C", "A", 3},                // ST right after SOS is dropped, not an end
    {"98 98 41 9C", "A", 3},                // so is a second SOS
    {"98", "", 1},                          // SOS at the record's end
    {"", "", 0},                            // absent: an empty string is handed over
    {"41 42 43", "", 3},                    // no SOS: nothing is text
    {"9C 98 41", "", 0},                    // ST before SOS ends the scan
    {"98 41 98 42 9C", "AB", 4},            // a later SOS is skipped
    {"98 80 FF 7F 01 9C", "\x7F\x01", 5},   // every byte below 0x80 is text
};

TEST(CgiExtractString, ScansTheTextBetweenSosAndSt) {
  for (const StringCase& c : kStringCases) {
    codec_test::fresh_interpreter();
    auto buf = record(c.record);
    cgi_ptr = 0;
    EXPECT_EQ(cgi_extract_string(buf.data()), 0) << c.record;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(temp_str)), c.text) << c.record;
    EXPECT_EQ(cgi_ptr, c.cursor) << c.record;
    EXPECT_EQ(codec_test::calls(),
              std::vector<std::string>{"draw_string(" + c.text + ",1) at 0,0 text 0"})
        << c.record;
  }
}

TEST(CgiExtractString, CutsALongStringToItsFirst128Characters) {
  for (int length : {127, 128, 129, 200}) {
    codec_test::fresh_interpreter();
    std::vector<unsigned char> buf = {0x98};
    std::string text;
    for (int i = 0; i < length; ++i) {
      const auto ch = static_cast<unsigned char>('!' + i % 90);
      buf.push_back(ch);
      text += static_cast<char>(ch);
    }
    buf.push_back(0x9C);
    buf.push_back(0);
    cgi_ptr = 0;
    cgi_extract_string(buf.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(temp_str)), text.substr(0, 128)) << length;
  }
}

TEST(CgiExtractString, DrawsOnlyWhileDrawingAndTextAreBothOn) {
  struct Flags {
    std::int16_t display, text;
    bool drawn;
  };
  const Flags cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {0, 0, false}, {-1, 2, true}};
  for (const Flags& f : cases) {
    codec_test::fresh_interpreter();
    cgi_display_enable = f.display;
    cgi_text_enable = f.text;
    auto buf = record("98 41 9C");
    cgi_ptr = 0;
    cgi_extract_string(buf.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(temp_str)), "A");
    EXPECT_EQ(codec_test::calls().size(), f.drawn ? 1u : 0u) << f.display << " " << f.text;
  }
}

}   // namespace
