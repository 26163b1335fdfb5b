// The element dispatcher: recognises the opcode of one element record,
// looks it up in the element table and carries out the element.
//
// Sections: element actions, element table, dispatcher.
#include "cgiin/cgi_decode.h"

#include <cstring>

#include "cgiin/bundles.h"
#include "cgiin/cgi_escape.h"
#include "cgiin/cgi_params.h"
#include "windraw/primitives.h"

namespace {

constexpr unsigned char kTwoByteOpcode = 0x10;   // in the first byte: a second opcode byte follows
constexpr int kOpcodeShift = 8;
constexpr std::uint16_t kIndexBits = 0xFF;   // index elements keep the low 8 bits
constexpr std::int16_t kClearState = 0;

// ---------------------------------------------------------------------------
// Element actions
// ---------------------------------------------------------------------------

// The smallest rectangle holding every complete point from cgi_ptr on. With
// no complete point both corners are cgi_pt as the failed read left it.
void boundingBox(const unsigned char* buf, CGI_Point& bl_pt, CGI_Point& tr_pt) {
  cgi_get_point(buf);
  bl_pt = cgi_pt;
  tr_pt = cgi_pt;
  while (cgi_get_point(buf) == 0) rectangle_add(bl_pt, tr_pt, cgi_pt);
}

std::int16_t doPolyline(const unsigned char* buf, char*) {
  cgi_get_point(buf);   // a failure here makes the next read fail as well
  CGI_Point start = cgi_pt;
  while (cgi_get_point(buf) == 0) {
    const CGI_Point end = cgi_pt;
    if (cgi_display_enable != 0) draw_line(start, end);
    start = end;
  }
  return 0;
}

std::int16_t doText(const unsigned char* buf, char*) {
  if (cgi_get_point(buf) != 0) return 0;
  pen_point = cgi_pt;
  cgi_extract_string(buf);
  return 0;
}

std::int16_t doFillArea(const unsigned char* buf, char*) {
  CGI_Point bl_pt;
  CGI_Point tr_pt;
  boundingBox(buf, bl_pt, tr_pt);
  if (cgi_display_enable != 0) fill_rect(bl_pt, tr_pt);
  return 0;
}

std::int16_t doInvertArea(const unsigned char* buf, char*) {
  CGI_Point bl_pt;
  CGI_Point tr_pt;
  boundingBox(buf, bl_pt, tr_pt);
  if (cgi_display_enable != 0) invert_rect(bl_pt, tr_pt);
  return 0;
}

std::int16_t doClearWs(const unsigned char*, char*) {
  init_window();
  clear_screen(kClearState);
  text_index = 0;
  return 0;
}

std::int16_t doSetWsWin(const unsigned char* buf, char*) {
  CGI_Point bl_pt;
  CGI_Point tr_pt;
  boundingBox(buf, bl_pt, tr_pt);
  // A window without width or height would hide everything; the host's
  // degenerate window is ignored instead.
  if (bl_pt.h != tr_pt.h && bl_pt.v != tr_pt.v) set_window(bl_pt, tr_pt);
  return 0;
}

std::int16_t doSetLineRep(const unsigned char* buf, char*) {
  set_line_rep(buf);
  return 0;
}

std::int16_t doSetMarkerRep(const unsigned char* buf, char*) {
  set_marker_rep(buf);
  return 0;
}

std::int16_t doSetTextRep(const unsigned char* buf, char*) {
  set_text_rep(buf);
  return 0;
}

std::int16_t doSetFillRep(const unsigned char* buf, char*) {
  set_fill_rep(buf);
  return 0;
}

// A bundle index the tables do not have is ignored, so the indices always
// select a row.
void setIndex(const unsigned char* buf, std::int16_t& index) {
  if (cgi_get_value(buf) != 0) return;
  const std::uint16_t low = cgi_value & kIndexBits;
  if (low < CGI_BUNDLES) index = static_cast<std::int16_t>(low);
}

std::int16_t doSetLineInd(const unsigned char* buf, char*) {
  setIndex(buf, line_index);
  return 0;
}

std::int16_t doSetMarkerInd(const unsigned char* buf, char*) {
  setIndex(buf, marker_index);
  return 0;
}

std::int16_t doSetTextInd(const unsigned char* buf, char*) {
  setIndex(buf, text_index);
  return 0;
}

std::int16_t doSetFillInd(const unsigned char* buf, char*) {
  setIndex(buf, fill_index);
  return 0;
}

std::int16_t doEscape(const unsigned char* buf, char* buf2) { return cgi_escape(buf, buf2); }

// Nothing ever turns drawing or text off, so these leave everything drawn.
std::int16_t doNoDraw(const unsigned char*, char*) {
  cgi_display_enable = 1;
  return 0;
}

std::int16_t doNoText(const unsigned char*, char*) {
  cgi_text_enable = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Element table
// ---------------------------------------------------------------------------

struct ElementRow {
  std::uint16_t opcode;       // first byte * 256, plus the second for two-byte opcodes
  char name[CGI_NAME_SIZE];   // written into the caller's name buffer; empty: the escape's own
  std::int16_t (*action)(const unsigned char* buf, char* buf2);
};

constexpr ElementRow kElements[] = {
    //  opcode  name                   action
    {0x2000, "CGOP_POLYLINE", doPolyline},
    {0x2300, "CGOP_TEXT", doText},
    {0x2600, "CGOP_FILL_AREA", doFillArea},
    {0x3034, "CGOP_CLEAR_WS", doClearWs},
    {0x3225, "CGOP_SET_WS_WIN", doSetWsWin},
    {0x322A, "CGOP_SET_LINE_REP", doSetLineRep},
    {0x322B, "CGOP_SET_MARKER_REP", doSetMarkerRep},
    {0x322C, "CGOP_SET_TEXT_REP", doSetTextRep},
    {0x322D, "CGOP_SET_FILL_REP", doSetFillRep},
    {0x3520, "CGOP_SET_LINE_IND", doSetLineInd},
    {0x3524, "CGOP_SET_MARKER_IND", doSetMarkerInd},
    {0x3530, "CGOP_SET_TEXT_IND", doSetTextInd},
    {0x3620, "CGOP_SET_FILL_IND", doSetFillInd},
    {0x3720, "", doEscape},   // CGOP_ESCAPE: named by its sub-code
    {0x3721, "CGOP_NO_DRAW", doNoDraw},
    {0x3722, "CGOP_NO_TEXT", doNoText},
    {0x3A37, "CGOP_INVERT_AREA", doInvertArea},
};

}   // namespace

// ---------------------------------------------------------------------------
// Dispatcher
// ---------------------------------------------------------------------------

void cgi_set_name(char* buf2, const char (&name)[CGI_NAME_SIZE]) {
  std::memcpy(buf2, name, std::strlen(name) + 1);
}

std::int16_t cgi_decode(unsigned char* buf, char* buf2) {
  cgi_set_name(buf2, CGI_NO_NAME);
  const unsigned char b0 = buf[0];
  // The cursor never starts beyond the record's NUL: an empty record, or a
  // two-byte opcode cut after its first byte, leaves it on the NUL.
  if (b0 == 0) {
    opcode = 0;
    cgi_ptr = 0;
  } else if ((b0 & kTwoByteOpcode) == 0 || buf[1] == 0) {
    opcode = static_cast<std::uint16_t>(b0 << kOpcodeShift);
    cgi_ptr = 1;
  } else {
    opcode = static_cast<std::uint16_t>((b0 << kOpcodeShift) | buf[1]);
    cgi_ptr = 2;
  }
  for (const ElementRow& row : kElements) {
    if (row.opcode != opcode) continue;
    if (row.name[0] != 0) cgi_set_name(buf2, row.name);
    return row.action(buf, buf2);
  }
  return -1;
}

int rectangle_add(CGI_Point& bl_pt, CGI_Point& tr_pt, CGI_Point& pt) {
  // Unsigned: a coordinate the host sent as negative counts as the largest.
  if (pt.h < bl_pt.h) bl_pt.h = pt.h;
  if (pt.v < bl_pt.v) bl_pt.v = pt.v;
  if (pt.h > tr_pt.h) tr_pt.h = pt.h;
  if (pt.v > tr_pt.v) tr_pt.v = pt.v;
  return 0;
}
