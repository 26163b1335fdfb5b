// Attribute bundles: the line, marker, fill, text and tone attributes that
// the host selects by number, 20 rows each.
#pragma once

#include <cstdint>

inline constexpr int CGI_BUNDLES = 20;
inline constexpr int CGI_TONE_VALUES = 255;

struct Gline_bundle {
  std::int16_t type;
  std::int16_t width;      // LCD units; the pen is width * HScaleing pixels, at least 1
  std::int16_t colr_ind;   // 1 ink, anything else background
};

struct Gmarker_bundle {
  std::int16_t type;
  std::int16_t size;
  std::int16_t colr_ind;
};

struct Gfill_bundle {
  std::int16_t int_style;
  std::int16_t style_ind;
  std::int16_t colr_ind;   // 1 ink, anything else background
};

struct Gtext_bundle {
  std::int16_t font_font;   // 1..5 pick a font; anything else the default
  std::int16_t font_prec;
  std::int16_t char_expan;
  std::int16_t char_space;
  std::int16_t colr_ind;
  std::int16_t char_ht;
  std::int16_t text_path;    // 0 or 1: horizontal alignment applies
  std::int16_t align_hor;    // 1 centre, 2 right
  std::int16_t align_vert;   // 0/1 one cell up, 2 centred, else bottom
};

extern Gline_bundle linebun[CGI_BUNDLES];
extern Gmarker_bundle markerbun[CGI_BUNDLES];
extern Gfill_bundle fillbun[CGI_BUNDLES];
extern Gtext_bundle textbun[CGI_BUNDLES];
extern std::int16_t tonebun[CGI_BUNDLES][CGI_TONE_VALUES];

int init_bundles();
// Each reads the bundle number and members from cgi_ptr on; 0, or -1 when
// the number is missing or 20 or more (nothing changes then).
int set_line_rep(const unsigned char* buf);
int set_marker_rep(const unsigned char* buf);
int set_text_rep(const unsigned char* buf);
int set_fill_rep(const unsigned char* buf);
int set_sound_rep(const unsigned char* buf);
