// One element line per function; see demo_lines.h.
#include "tools/demo/demo_lines.h"

#include "tools/demo/demo_elements.h"

namespace demo {

namespace {

// Start-up values of the text bundle members the demo does not choose.
constexpr int kTextHeight = 18;
constexpr int kTextPath = 0;
constexpr int kInk = 1;

// The fill and invert elements widen their box by one unit to the right and
// one unit down, so the corners are the box less that unit.
std::string areaLine(unsigned char op0, int op1, Box box) {
  Element el;
  if (op1 < 0) {
    el_begin(el, op0);
  } else {
    el_begin(el, op0, static_cast<unsigned char>(op1));
  }
  el_point(el, box.h0, box.v0 + 1);
  el_point(el, box.h1 - 1, box.v1);
  return el_line(el);
}

std::string escapeLine(std::int16_t sub, int value) {
  Element el;
  el_begin(el, kOpEscape0, kOpEscape1);
  el_int(el, sub);
  el_int(el, static_cast<std::int16_t>(value));
  return el_line(el);
}

std::string repLine(unsigned char which, int bundle, const int* members, int n) {
  Element el;
  el_begin(el, kOpRep0, which);
  el_int(el, static_cast<std::int16_t>(bundle));
  for (int i = 0; i < n; ++i) el_int(el, static_cast<std::int16_t>(members[i]));
  return el_line(el);
}

std::string indexLine(unsigned char op0, unsigned char op1, int index) {
  Element el;
  el_begin(el, op0, op1);
  el_int(el, static_cast<std::int16_t>(index));
  return el_line(el);
}

}   // namespace

std::string line_clear() {
  Element el;
  el_begin(el, kOpClear0, kOpClear1);
  return el_line(el);
}

std::string line_polyline(const Pt* pts, int n) {
  if (n > kMaxPolylinePoints) return std::string();
  Element el;
  el_begin(el, kOpPolyline);
  for (int i = 0; i < n; ++i) el_point(el, pts[i].h, pts[i].v);
  return el_line(el);
}

std::string line_text(Pt at, const char* text) {
  Element el;
  el_begin(el, kOpText);
  el_point(el, at.h, at.v);
  el_string(el, text);
  return el_line(el);
}

std::string line_fill(Box box) { return areaLine(kOpFillArea, -1, box); }
std::string line_invert(Box box) { return areaLine(kOpInvert0, kOpInvert1, box); }

std::string line_set_window(Box box) {
  // The clip rule widens only to the right, so the bottom edge is given as it is.
  Element el;
  el_begin(el, kOpSetWindow0, kOpSetWindow1);
  el_point(el, box.h0, box.v0);
  el_point(el, box.h1 - 1, box.v1);
  return el_line(el);
}

std::string line_line_rep(int bundle, int type, int width, int colr) {
  const int members[] = {type, width, colr};
  return repLine(kRepLine, bundle, members, 3);
}

std::string line_fill_rep(int bundle, int style, int style_ind, int colr) {
  const int members[] = {style, style_ind, colr};
  return repLine(kRepFill, bundle, members, 3);
}

std::string line_text_rep(int bundle, int font, int align_hor, int align_vert) {
  // font, precision, expansion, spacing, colour, height, path, alignments
  const int members[] = {font, 0, 0, 0, kInk, kTextHeight, kTextPath, align_hor, align_vert};
  return repLine(kRepText, bundle, members, 9);
}

std::string line_line_index(int index) { return indexLine(kOpLineInd0, kOpLineInd1, index); }
std::string line_fill_index(int index) { return indexLine(kOpFillInd0, kOpFillInd1, index); }
std::string line_text_index(int index) { return indexLine(kOpTextInd0, kOpTextInd1, index); }

std::string line_lamp(int lamp, int mode) {
  const std::int16_t sub = mode == 0 ? kEscLampOff : mode == 1 ? kEscLampOn : kEscLampFlash;
  return escapeLine(sub, lamp);
}

std::string line_tc_pos(Pt at) {
  Element el;
  el_begin(el, kOpEscape0, kOpEscape1);
  el_int(el, kEscTcPos);
  el_point(el, at.h, at.v);
  return el_line(el);
}

std::string line_tc_text(const char* text) {
  Element el;
  el_begin(el, kOpEscape0, kOpEscape1);
  el_int(el, kEscTcText);
  el_string(el, text);
  return el_line(el);
}

int record_bytes(const std::string& line) {
  // "$xx " per byte, then CR; the program stores the bytes and a NUL.
  return static_cast<int>(line.size() / 4) + 1;
}

}   // namespace demo
