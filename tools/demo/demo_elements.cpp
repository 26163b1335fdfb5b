// Building the host's element lines and reading the program's event lines.
#include "tools/demo/demo_elements.h"

#include <cstdio>
#include <cstring>

namespace demo {

// ---- Building elements ---------------------------------------------------

namespace {

// The longest integer encoding, four bytes.
constexpr int kMaxIntBytes = 4;

// The overflow flag is sticky: after one refused byte, every later one is refused too, so an
// element never has a gap in its middle. Only el_begin clears it.
void putByte(Element& el, unsigned char b) {
  if (el.overflow || el.len >= kMaxElementBytes) {
    el.overflow = true;
    return;
  }
  el.bytes[el.len++] = b;
}

}   // namespace

void el_begin(Element& el, unsigned char op) {
  el.len = 0;
  el.overflow = false;
  putByte(el, op);
}

void el_begin(Element& el, unsigned char op0, unsigned char op1) {
  el_begin(el, op0);
  putByte(el, op1);
}

// An integer that no longer fits may leave its first bytes in the element. That does no harm,
// since el_line returns an empty line once overflow is set.
void el_int(Element& el, std::int16_t value) {
  if (el.overflow) return;
  unsigned char tmp[kMaxIntBytes + 1];
  const int n = cgi_add_int(tmp, 0, value);
  for (int i = 0; i < n && i < kMaxIntBytes; ++i) putByte(el, tmp[i]);
}

// Both casts keep only 16 bits, so a coordinate of 40000 would go out as -25536. Callers keep h
// and v within -32768..32767.
void el_point(Element& el, int h, int v) {
  el_int(el, static_cast<std::int16_t>(h));
  el_int(el, static_cast<std::int16_t>(v));
}

void el_string(Element& el, const char* text) {
  putByte(el, kSOS);
  for (const char* p = text; *p != 0; ++p) {
    // Plain char may be signed, and without the cast bytes from 0x80 up would compare as negative
    // and pass the test. Dropping them also keeps a stray kST from ending the string early.
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) putByte(el, c);
  }
  putByte(el, kST);
}

std::string el_line(const Element& el) {
  if (el.overflow) return std::string();
  unsigned char buf[CGI_LINE_SIZE];
  unsigned char unused[CGI_LINE_SIZE];
  // pack_string leaves its result in the buffer it is given, so it works on a copy and el stays
  // unchanged.
  std::memcpy(buf, el.bytes, static_cast<std::size_t>(el.len));
  buf[el.len] = 0;
  pack_string(buf, unused);
  return std::string(reinterpret_cast<const char*>(buf));
}

// ---- Receiving lines ------------------------------------------------------

namespace {

// An integer's first byte holds the sign, the more flag and four value bits; each later byte holds
// the more flag and five value bits.
constexpr unsigned char kSignBit = 0x10;
constexpr unsigned char kMoreBit = 0x20;
constexpr unsigned char kFirstBits = 0x0F;
constexpr unsigned char kNextBits = 0x1F;

// Event codes, the first integer of every event escape.
constexpr int kCodePressed = 1;
constexpr int kCodeReleased = 2;
constexpr int kCodeDial = 3;
constexpr int kCodeIdle = 4;
constexpr int kCodeKey = 5;

// 0..15 for a hex digit; bit 7 of the character does not count.
int hexDigit(unsigned char c) {
  c &= 0x7F;
  if (c >= '0' && c <= '9') return c - '0';
  // Clearing bit 0x20 folds lower case to upper, 'a' (0x61) to 'A' (0x41). Digits have that bit
  // set as well, so they are tested first.
  c &= static_cast<unsigned char>(~0x20);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}   // namespace

int unescape_line(const char* line, int len, unsigned char* rec) {
  int out = 0;
  for (int i = 0; i < len; ++i) {
    const char c = line[i];
    if (c == '/' && i + 1 < len && line[i + 1] == '*') break;   // comment to the end
    if (c != '$') continue;
    const int hi = i + 1 < len ? hexDigit(static_cast<unsigned char>(line[i + 1])) : -1;
    const int lo = i + 2 < len ? hexDigit(static_cast<unsigned char>(line[i + 2])) : -1;
    // The last place in rec is kept for the NUL. On failure rec becomes an empty record, so a
    // caller can still read it.
    if (hi < 0 || lo < 0 || out >= kMaxRecord) {
      rec[0] = 0;
      return -1;
    }
    rec[out++] = static_cast<unsigned char>(hi * 16 + lo);
    i += 2;
  }
  rec[out] = 0;
  // A $00 ends the record where the program would end it.
  return static_cast<int>(std::strlen(reinterpret_cast<const char*>(rec)));
}

// The bytes 0x61 0x5E give 62: the first holds 1 and the more flag, the second adds 30 to 1 * 32.
// A zero byte is always the end, so the number 0 has to arrive as a nonzero byte such as 0x40. On
// false, value may hold a partial number.
bool read_int(Reader& rd, std::uint16_t& value) {
  value = 0;
  unsigned char b = rd.rec[rd.pos];
  if (b == 0) return false;
  const bool negative = (b & kSignBit) != 0;
  value = b & kFirstBits;
  ++rd.pos;
  while ((b & kMoreBit) != 0) {
    b = rd.rec[rd.pos];
    if (b == 0) return false;
    value = static_cast<std::uint16_t>((value << 5) + (b & kNextBits));
    ++rd.pos;
  }
  // The sign applies to the whole magnitude, so it waits for the last byte: 0x57 gives 7, then
  // 65529, which parse_event turns back into -7.
  if (negative) value = static_cast<std::uint16_t>(0 - value);
  return true;
}

Event parse_event(const unsigned char* rec) {
  const Event none{EventKind::None, 0};
  if (rec[0] != kOpEscape0 || rec[1] != kOpEscape1) return none;
  Reader rd{rec, 2};
  std::uint16_t code = 0;
  std::uint16_t data = 0;
  if (!read_int(rd, code)) return none;
  // Idle carries no second integer, so it must return before the read below, which would fail and
  // lose the event.
  if (code == kCodeIdle) return Event{EventKind::Idle, 0};
  if (!read_int(rd, data)) return none;
  const auto as_signed = static_cast<std::int16_t>(data);
  switch (code) {
    case kCodePressed: return Event{EventKind::SwitchPressed, as_signed};
    case kCodeReleased: return Event{EventKind::SwitchReleased, as_signed};
    case kCodeDial: return Event{EventKind::Dial, as_signed};
    case kCodeKey: return Event{EventKind::Key, as_signed};
    default: return none;
  }
}

std::string describe_event(const Event& ev) {
  switch (ev.kind) {
    case EventKind::SwitchPressed: return "switch " + std::to_string(ev.value) + " pressed";
    case EventKind::SwitchReleased: return "switch " + std::to_string(ev.value) + " released";
    case EventKind::Dial: return "dial " + std::to_string(ev.value);
    case EventKind::Idle: return "idle";
    case EventKind::Key: return "key " + std::to_string(ev.value);
    case EventKind::None: break;
  }
  return "no event";
}

std::string describe_line(const char* line, int len, Event* ev_out) {
  unsigned char rec[kMaxRecord + 1];
  const int n = unescape_line(line, len, rec);
  const Event ev = n > 0 ? parse_event(rec) : Event{EventKind::None, 0};
  // Stored for malformed lines and other elements too, with kind None, so the caller never sees a
  // stale event.
  if (ev_out != nullptr) *ev_out = ev;
  if (ev.kind != EventKind::None) return describe_event(ev);
  if (n < 0) return "malformed line";
  std::string words = "element";
  for (int i = 0; i < n; ++i) {
    // Room for a space, two hex digits and the NUL.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", rec[i]);
    words += hex;
  }
  return n == 0 ? "empty element" : words + " (not an event)";
}

}   // namespace demo
