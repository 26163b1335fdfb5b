// The random element streams of element_streams.h: a table of element
// makers, each building one record from random parameters, encoded with
// the program's own integer encoder.
#include "tests/tty/element_streams.h"

#include <vector>

#include "cgiout/cgi_encode.h"

namespace tty_test {

// Every field has to be summed here; a counter added to StreamCounts but not here would be lost
// from the totals.
void StreamCounts::add(const StreamCounts& o) {
  elements += o.elements;
  screenModes += o.screenModes;
  bundles += o.bundles;
  clips += o.clips;
  continuations += o.continuations;
  malformed += o.malformed;
}

namespace {

constexpr std::int16_t kContinue = -1;   // 65535: text continues at the current position
constexpr unsigned char kStringStart = 0x98;
constexpr unsigned char kStringEnd = 0x9C;

// One element record being built.
struct Record {
  // Holds the raw bytes: the opcode first, then parameters in the order they are added. The hex
  // form is made later by line.
  std::vector<unsigned char> bytes;
  Record(std::initializer_list<unsigned char> opcode) : bytes(opcode) {}
  void add(std::int16_t v) {
    unsigned char buf[4];
    // Encoding starts at offset 0, so the returned end position is also the number of bytes to
    // copy.
    const int n = cgi_add_int(buf, 0, v);
    bytes.insert(bytes.end(), buf, buf + n);
  }
  void point(std::int16_t h, std::int16_t v) {
    add(h);
    add(v);
  }
  void text(const std::string& s) {
    bytes.push_back(kStringStart);
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(kStringEnd);
  }
};

// Makes random records and counts the notable kinds. Both members are references, so makers
// advance the caller's generator and counters. Adding, removing or reordering draws changes the
// stream that a given seed produces.
struct Maker {
  std::mt19937& r;
  StreamCounts& c;

  int in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); }
  // Draws 1 to 100, so chance(40) is true for 40 of the 100 values.
  bool chance(int percent) { return in(1, 100) <= percent; }
  // Mostly on the LCD, now and then off it or wild.
  std::int16_t h() { return static_cast<std::int16_t>(chance(90) ? in(0, 320) : in(-40, 400)); }
  // The wild range includes the LCD range, so only about 3 in 100 values really fall outside 0 to
  // 240.
  std::int16_t v() { return static_cast<std::int16_t>(chance(90) ? in(0, 240) : in(-40, 300)); }
  // Gives 0 to 6 characters, so empty strings occur. The characters lie between '0' and 'z' and
  // can't collide with the string start and end bytes.
  std::string word() {
    std::string s;
    const int n = in(0, 6);
    for (int i = 0; i < n; ++i) s += static_cast<char>(in('0', 'z'));
    return s;
  }
  Record points(std::initializer_list<unsigned char> op, int count) {
    Record rec(op);
    for (int i = 0; i < count; ++i) rec.point(h(), v());
    return rec;
  }
  Record polyline() { return points({0x20}, in(2, 5)); }
  Record fill() { return points({0x26}, 2); }
  Record invert() { return points({0x3A, 0x37}, 2); }
  Record clipWindow() {
    ++c.clips;
    return points({0x32, 0x25}, 2);
  }
  Record text() {
    Record rec({0x23});
    if (chance(40)) {
      ++c.continuations;
      // Both coordinates are set to the marker together, in place of a position.
      rec.point(kContinue, kContinue);
    } else {
      rec.point(h(), v());
    }
    rec.text(word());
    return rec;
  }
  Record bundle() {
    ++c.bundles;
    static constexpr unsigned char kReps[] = {0x2A, 0x2B, 0x2C, 0x2D};
    Record rec({0x32, kReps[in(0, 3)]});
    rec.add(static_cast<std::int16_t>(in(0, 21)));
    // The number of members varies from 1 to 9 and each value from -2 to 6, whichever table is
    // addressed.
    const int members = in(1, 9);
    for (int i = 0; i < members; ++i) rec.add(static_cast<std::int16_t>(in(-2, 6)));
    return rec;
  }
  Record index() {
    static constexpr unsigned char kIndices[][2] = {
        {0x35, 0x20}, {0x35, 0x24}, {0x35, 0x30}, {0x36, 0x20}};
    const int which = in(0, 3);
    Record rec({kIndices[which][0], kIndices[which][1]});
    rec.add(static_cast<std::int16_t>(in(0, 22)));
    return rec;
  }
  Record enable() {
    if (chance(50)) return Record({0x37, 0x21});
    Record rec({0x37, 0x22});
    rec.add(static_cast<std::int16_t>(in(0, 1)));
    return rec;
  }
  // Starts an escape record; the sub-function number is an encoded integer, not a raw opcode byte.
  // Callers append their parameters.
  Record escape(int sub) {
    Record rec({0x37, 0x20});
    rec.add(static_cast<std::int16_t>(sub));
    return rec;
  }
  Record lamp() {
    static constexpr int kLampSubs[] = {1, 2, 16};
    Record rec = escape(kLampSubs[in(0, 2)]);
    rec.add(static_cast<std::int16_t>(in(57, 85)));
    return rec;
  }
  Record tcPos() {
    Record rec = escape(9);
    rec.point(h(), v());
    return rec;
  }
  Record tcText() {
    Record rec = escape(8);
    rec.text(word());
    return rec;
  }
  Record screenMode() {
    ++c.screenModes;
    Record rec = escape(14);
    rec.add(static_cast<std::int16_t>(in(0, 2)));
    return rec;
  }
  Record quiet() {   // idle, sound, sound bundle, touch delay: nothing drawn
    static constexpr int kSubs[] = {10, 11, 12, 13, 15};
    const int sub = kSubs[in(0, 4)];
    // Sub-function 13 also counts as a bundle, although it draws nothing.
    if (sub == 13) ++c.bundles;
    Record rec = escape(sub);
    const int n = in(0, 4);
    for (int i = 0; i < n; ++i) rec.add(static_cast<std::int16_t>(in(0, 30)));
    return rec;
  }
  Record clear() { return Record({0x30, 0x34}); }
  // A good element cut short, an unknown opcode, or noise.
  Record malformed() {
    ++c.malformed;
    const int kind = in(0, 2);
    if (kind == 0) {
      Record rec = polyline();
      // Keeps at least one byte and drops at least one, so the record is never empty and never
      // complete.
      rec.bytes.resize(static_cast<std::size_t>(in(1, static_cast<int>(rec.bytes.size()) - 1)));
      return rec;
    }
    if (kind == 1)
      return Record(
          {static_cast<unsigned char>(in(0x21, 0x2F)), static_cast<unsigned char>(in(0x40, 0x7F))});
    Record rec({});
    const int n = in(1, 8);
    // Noise is 1 to 8 bytes, each from 1 to 255.
    for (int i = 0; i < n; ++i) rec.bytes.push_back(static_cast<unsigned char>(in(1, 255)));
    return rec;
  }
};

using MakeFn = Record (Maker::*)();

// Every kind, with how often it comes (parts of the total).
struct KindRow {
  MakeFn make;
  // Weights are relative. They add up to 64 now, so a polyline comes about 10 times in 64.
  int weight;
};
constexpr KindRow kKinds[] = {
    {&Maker::polyline, 10},  {&Maker::fill, 6},   {&Maker::invert, 6},    {&Maker::text, 8},
    {&Maker::clipWindow, 5}, {&Maker::bundle, 5}, {&Maker::index, 5},     {&Maker::enable, 1},
    {&Maker::lamp, 3},       {&Maker::tcPos, 2},  {&Maker::tcText, 3},    {&Maker::screenMode, 3},
    {&Maker::quiet, 2},      {&Maker::clear, 1},  {&Maker::malformed, 4},
};

// The record as the host sends it: "$HH" a byte, then CR. A NUL inside
// (noise) travels as "$00" like any byte.
std::string line(const Record& rec) {
  // Each byte becomes three characters, high digit first: 0x3A is sent as "$3a".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : rec.bytes) {
    out += '$';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out + "\r";
}

}   // namespace

// Builds up to three leading records, a clear, then exactly the requested number of counted
// elements. A clear may also come up among those.
std::string MakeElementStream(std::mt19937& random, int elements, StreamCounts* counts) {
  StreamCounts before;   // what comes before the clear is not counted
  Maker pre{random, before};
  std::string out;
  const int lead = pre.in(0, 3);
  // The leading kinds are drawn evenly, ignoring the weights. The 14 is the last index of kKinds
  // and must follow the table's length.
  for (int i = 0; i < lead; ++i) out += line((pre.*kKinds[pre.in(0, 14)].make)());
  out += line(pre.clear());
  StreamCounts after;
  Maker m{random, after};
  int total = 0;
  for (const KindRow& k : kKinds) total += k.weight;
  for (int i = 0; i < elements; ++i) {
    // Walks the table, taking off each row's weight until the pick falls inside one. A pick of 18
    // becomes 8 after polyline and 2 after fill, and lands on invert. Staying below total keeps
    // the walk inside the table.
    int pick = m.in(0, total - 1);
    const KindRow* row = kKinds;
    while (pick >= row->weight) pick -= (row++)->weight;
    out += line((m.*row->make)());
    ++after.elements;
  }
  // Adds to the caller's counts rather than replacing them, so totals can build up over many
  // streams. Null means they aren't wanted.
  if (counts != nullptr) counts->add(after);
  return out;
}

}   // namespace tty_test
