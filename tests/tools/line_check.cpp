// An independent reading of host lines for the demo host's tests.
#include "line_check.h"

namespace {

// Turns a line of "$xx " groups back into bytes, finds the opcode in kRows and reads the
// parameters as that row lays them out. check_line leads: the readers share one position, append
// what they find to the CheckedElement and set its problem when something does not fit. There is
// room for one problem, so a later finding replaces an earlier one, and values may have been
// stored beside it. split_lines cuts a stream into lines that check_line can take, CR included.
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;   // the host writes lower-case digits only
}

// Reads one integer at pos; -1 when the element ends first.
bool ReadInteger(const std::vector<std::uint8_t>& b, std::size_t& pos, int& value) {
  // Failure is reported by the false result; value is then left as it was, though pos may already
  // have moved.
  if (pos >= b.size()) return false;
  std::uint8_t c = b[pos++];
  if ((c & 0xC0) != 0x40) return false;   // every parameter byte is 0x40..0x7F
  // The first byte holds the sign in 0x10, "more follows" in 0x20 and four bits of magnitude.
  // Later bytes have no sign and hold five bits.
  const bool negative = (c & 0x10) != 0;
  long magnitude = c & 0x0F;
  while ((c & 0x20) != 0) {
    if (pos >= b.size()) return false;
    c = b[pos++];
    if ((c & 0xC0) != 0x40) return false;
    // The highest bits come first: for 0x69 0x4C the first byte gives 9, and 9 * 32 + 12 = 300.
    magnitude = (magnitude << 5) | (c & 0x1F);
  }
  value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

// Chooses the reader that follows the opcode. Points takes min_count as a lower bound, Ints as the
// exact number, and the other layouts do not look at it.
enum class Layout { None, Points, PointString, Ints, Escape };

struct Row {
  int b0, b1;   // b1 -1 for a one-byte opcode
  Layout layout;
  int min_count;   // points or integers at least
};

// Several opcodes share a first byte, such as 0x32, and differ only in the second, so check_line
// has to compare both.
const Row kRows[] = {
    {0x20, -1, Layout::Points, 2},        // polyline
    {0x23, -1, Layout::PointString, 1},   // text
    {0x26, -1, Layout::Points, 1},        // fill area
    {0x30, 0x34, Layout::None, 0},        // clear
    {0x32, 0x25, Layout::Points, 2},      // set window
    {0x32, 0x2A, Layout::Ints, 4},        // line bundle
    {0x32, 0x2C, Layout::Ints, 10},       // text bundle
    {0x32, 0x2D, Layout::Ints, 4},        // fill bundle
    {0x35, 0x20, Layout::Ints, 1},        // line index
    {0x35, 0x30, Layout::Ints, 1},        // text index
    {0x36, 0x20, Layout::Ints, 1},        // fill index
    {0x37, 0x20, Layout::Escape, 1},      // escape
    {0x3A, 0x37, Layout::Points, 1},      // invert area
};

// Reads text between 0x98 and 0x9C and leaves pos behind the end byte, so that the caller can tell
// whether anything follows.
void ReadString(CheckedElement& e, std::size_t& pos) {
  const auto& b = e.bytes;
  if (pos >= b.size() || b[pos] != 0x98) {
    e.problem = "no string start";
    return;
  }
  ++pos;
  while (pos < b.size() && b[pos] != 0x9C) {
    if (b[pos] >= 0x80) e.problem = "byte above 0x7F in a string";
    e.text.push_back(static_cast<char>(b[pos++]));
  }
  if (pos >= b.size()) {
    e.problem = "string not ended";
    return;
  }
  ++pos;
  if (e.text.size() > 128) e.problem = "string longer than 128 characters";
}

// Takes pairs up to the end of the element, so points can only be its last parameter.
void ReadPoints(CheckedElement& e, std::size_t& pos) {
  while (pos < e.bytes.size()) {
    int h = 0, v = 0;
    if (!ReadInteger(e.bytes, pos, h) || !ReadInteger(e.bytes, pos, v)) {
      e.problem = "point cut short";
      return;
    }
    // The mask gives the unsigned 16-bit reading: -1 becomes 65535.
    e.points.push_back(CheckedPoint{h & 0xFFFF, v & 0xFFFF});
  }
}

void ReadInts(CheckedElement& e, std::size_t& pos) {
  while (pos < e.bytes.size()) {
    int x = 0;
    if (!ReadInteger(e.bytes, pos, x)) {
      e.problem = "integer cut short";
      return;
    }
    e.ints.push_back(x);
  }
}

void ReadEscape(CheckedElement& e, std::size_t& pos) {
  int sub = 0;
  if (!ReadInteger(e.bytes, pos, sub)) {
    e.problem = "escape without sub-code";
    return;
  }
  // The sub-code is stored first in ints, which is why a lamp escape with its one lamp number must
  // end up with two entries.
  e.ints.push_back(sub);
  if (sub == 1 || sub == 2 || sub == 16) {   // lamp on, off, flashing
    ReadInts(e, pos);
    if (e.ints.size() != 2) e.problem = "lamp escape needs one lamp number";
  } else if (sub == 8) {   // time-code text
    ReadString(e, pos);
  } else if (sub == 9) {   // time-code position
    ReadPoints(e, pos);
    if (e.points.size() != 1) e.problem = "time-code position needs one point";
  } else {
    e.problem = "escape the host does not send: " + std::to_string(sub);
  }
}

}   // namespace

CheckedElement check_line(const std::string& line) {
  CheckedElement e;
  // Four characters a byte and the CR: the shortest line has 5, and a clear has 2 * 4 + 1 = 9.
  // This also keeps line[i + 3] within the line below.
  if (line.size() < 5 || line.back() != '\r' || (line.size() - 1) % 4 != 0) {
    e.problem = "not a run of \"$xx \" ended by CR";
    return e;
  }
  if (line.size() > 255) e.problem = "line longer than 255 characters";
  for (std::size_t i = 0; i + 1 < line.size(); i += 4) {
    const int hi = Nibble(line[i + 1]), lo = Nibble(line[i + 2]);
    if (line[i] != '$' || hi < 0 || lo < 0 || line[i + 3] != ' ') {
      e.problem = "bad hex escape at " + std::to_string(i);
      return e;
    }
    e.bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  for (std::uint8_t b : e.bytes) {
    if (b == 0) e.problem = "NUL byte inside the element";
  }
  const Row* row = nullptr;
  for (const Row& r : kRows) {
    const bool two = r.b1 >= 0;
    // bytes[0] exists because the length check demands at least one group. A second byte is looked
    // at only if the row has one and the element is long enough.
    if (e.bytes[0] == r.b0 && (!two || (e.bytes.size() > 1 && e.bytes[1] == r.b1))) row = &r;
  }
  if (row == nullptr) {
    e.problem = "opcode the host does not send";
    return e;
  }
  // Parameters start after the one or two opcode bytes.
  std::size_t pos = row->b1 >= 0 ? 2 : 1;
  switch (row->layout) {
    case Layout::None:
      if (pos != e.bytes.size()) e.problem = "parameters after a clear";
      break;
    case Layout::Points:
      ReadPoints(e, pos);
      if (static_cast<int>(e.points.size()) < row->min_count) e.problem = "too few points";
      break;
    case Layout::PointString: {
      int h = 0, v = 0;
      if (!ReadInteger(e.bytes, pos, h) || !ReadInteger(e.bytes, pos, v)) {
        e.problem = "text without a point";
        break;
      }
      e.points.push_back(CheckedPoint{h & 0xFFFF, v & 0xFFFF});
      ReadString(e, pos);
      if (pos != e.bytes.size()) e.problem = "bytes after the string";
      break;
    }
    case Layout::Ints:
      ReadInts(e, pos);
      if (static_cast<int>(e.ints.size()) != row->min_count) e.problem = "wrong number of integers";
      break;
    case Layout::Escape: ReadEscape(e, pos); break;
  }
  return e;
}

std::vector<std::string> split_lines(const std::string& stream) {
  std::vector<std::string> lines;
  std::string cur;
  // A line is stored only at its CR, so an unfinished rest is dropped: "a\rb" gives just "a\r".
  for (char c : stream) {
    cur.push_back(c);
    if (c == '\r') {
      lines.push_back(cur);
      cur.clear();
    }
  }
  return lines;
}
