// The attribute bundle tables, their start-up contents, and the SET_..._REP
// elements that redefine a bundle. A SET_..._REP fills a bundle's members in
// field order; members for which no integer came keep their values.
#include "cgiin/bundles.h"

#include <cstddef>

#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"

Gline_bundle linebun[CGI_BUNDLES];
Gmarker_bundle markerbun[CGI_BUNDLES];
Gfill_bundle fillbun[CGI_BUNDLES];
Gtext_bundle textbun[CGI_BUNDLES];
std::int16_t tonebun[CGI_BUNDLES][CGI_TONE_VALUES];

namespace {

// A tone list ends with two zeros, so at most this many values fit.
constexpr int kToneListValues = CGI_TONE_VALUES - 2;
constexpr std::int16_t kStartTouchDelay = 20;

// ---------------------------------------------------------------------------
// Start-up contents
// ---------------------------------------------------------------------------

constexpr Gline_bundle kLineDefault = {0, 1, 1};       // type, width, colr_ind
constexpr Gmarker_bundle kMarkerDefault = {0, 0, 1};   // type, size, colr_ind
constexpr Gfill_bundle kFillDefault = {1, 1, 1};       // int_style, style_ind, colr_ind
// font_font, font_prec, char_expan, char_space, colr_ind, char_ht, text_path, align_hor, align_vert
constexpr Gtext_bundle kTextDefault = {0, 0, 0, 0, 1, 18, 0, 0, 3};

// Tone lists as pitch, duration pairs closed by two zeros.
constexpr std::int16_t kToneFiller[] = {97, 10, 0, 0};                        // every bundle first
constexpr std::int16_t kToneTwoNotes[] = {60, 50, 57, 100, 0, 0};             // bundles 0 and 2
constexpr std::int16_t kToneScale[] = {60, 50, 62, 50, 64, 50, 65,  50, 67,   // bundle 1
                                       50, 69, 50, 71, 50, 72, 100, 0,  0};

template <std::size_t N>
void copyTones(std::int16_t (&bundle)[CGI_TONE_VALUES], const std::int16_t (&values)[N]) {
  static_assert(N <= CGI_TONE_VALUES);
  for (std::size_t i = 0; i < N; ++i) bundle[i] = values[i];
}

// ---------------------------------------------------------------------------
// Members in the order a SET_..._REP element fills them
// ---------------------------------------------------------------------------

constexpr std::int16_t Gline_bundle::*kLineFields[] = {&Gline_bundle::type, &Gline_bundle::width,
                                                       &Gline_bundle::colr_ind};
constexpr std::int16_t Gmarker_bundle::*kMarkerFields[] = {
    &Gmarker_bundle::type, &Gmarker_bundle::size, &Gmarker_bundle::colr_ind};
constexpr std::int16_t Gfill_bundle::*kFillFields[] = {
    &Gfill_bundle::int_style, &Gfill_bundle::style_ind, &Gfill_bundle::colr_ind};
constexpr std::int16_t Gtext_bundle::*kTextFields[] = {
    &Gtext_bundle::font_font,  &Gtext_bundle::font_prec, &Gtext_bundle::char_expan,
    &Gtext_bundle::char_space, &Gtext_bundle::colr_ind,  &Gtext_bundle::char_ht,
    &Gtext_bundle::text_path,  &Gtext_bundle::align_hor, &Gtext_bundle::align_vert};

// The bundle number at cgi_ptr, or -1 when it is missing or names no bundle
// (compared unsigned, so a negative number is refused).
int readBundleNumber(const unsigned char* buf) {
  if (cgi_get_value(buf) != 0) return -1;
  if (cgi_value >= CGI_BUNDLES) return -1;
  return cgi_value;
}

template <typename Bundle, std::size_t N>
int setRep(const unsigned char* buf, Bundle (&table)[CGI_BUNDLES],
           std::int16_t Bundle::*const (&fields)[N]) {
  const int number = readBundleNumber(buf);
  if (number < 0) return -1;
  for (std::size_t i = 0; i < N && cgi_get_value(buf) == 0; ++i) {
    table[number].*fields[i] = static_cast<std::int16_t>(cgi_value);
  }
  return 0;
}

}   // namespace

int init_bundles() {
  text_index = 0;
  fill_index = 0;
  marker_index = 0;
  line_index = 0;
  for (int b = 0; b < CGI_BUNDLES; ++b) {
    linebun[b] = kLineDefault;
    markerbun[b] = kMarkerDefault;
    fillbun[b] = kFillDefault;
    textbun[b] = kTextDefault;
    for (std::int16_t& value : tonebun[b]) value = 0;
    copyTones(tonebun[b], kToneFiller);
  }
  copyTones(tonebun[1], kToneScale);
  copyTones(tonebun[2], kToneTwoNotes);
  copyTones(tonebun[0], kToneTwoNotes);
  idle_enable = 0;
  touch_delay = kStartTouchDelay;
  cgi_display_enable = 1;
  cgi_text_enable = 1;
  return 0;
}

int set_line_rep(const unsigned char* buf) { return setRep(buf, linebun, kLineFields); }
int set_marker_rep(const unsigned char* buf) { return setRep(buf, markerbun, kMarkerFields); }
int set_text_rep(const unsigned char* buf) { return setRep(buf, textbun, kTextFields); }
int set_fill_rep(const unsigned char* buf) { return setRep(buf, fillbun, kFillFields); }

int set_sound_rep(const unsigned char* buf) {
  const int number = readBundleNumber(buf);
  if (number < 0) return -1;
  std::int16_t(&tones)[CGI_TONE_VALUES] = tonebun[number];
  int n = 0;
  while (n < kToneListValues && cgi_get_value(buf) == 0) {
    tones[n++] = static_cast<std::int16_t>(cgi_value);
  }
  tones[n] = 0;
  tones[n + 1] = 0;
  return 0;
}
