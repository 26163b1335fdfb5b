// Element lines as the demo host sends and receives them.
//
// Sending: an element is built byte by byte (opcode, integers written with
// cgi_add_int, a string between SOS and ST) and packed with pack_string into
// one "$xx " line ended by CR. Receiving: a line from the program is
// unescaped into an element record and read with the host-side integer
// reader, and an event escape is put into words ("switch 62 pressed").
#pragma once

#include <cstdint>
#include <string>

#include "cgiout/cgi_encode.h"

namespace demo {

// ---- Building elements ---------------------------------------------------

// pack_string writes at most 255 characters, four per byte: an element the
// host sends is therefore at most 63 bytes long.
inline constexpr int kMaxElementBytes = (CGI_LINE_SIZE - 2) / 4;

inline constexpr unsigned char kSOS = 0x98;   // string start
inline constexpr unsigned char kST = 0x9C;    // string end

// Opcode bytes of the elements the host sends.
inline constexpr unsigned char kOpPolyline = 0x20;
inline constexpr unsigned char kOpText = 0x23;
inline constexpr unsigned char kOpFillArea = 0x26;
inline constexpr unsigned char kOpClear0 = 0x30, kOpClear1 = 0x34;
inline constexpr unsigned char kOpSetWindow0 = 0x32, kOpSetWindow1 = 0x25;
inline constexpr unsigned char kOpRep0 = 0x32;   // second byte: kRepLine..kRepFill
inline constexpr unsigned char kRepLine = 0x2A, kRepText = 0x2C, kRepFill = 0x2D;
inline constexpr unsigned char kOpLineInd0 = 0x35, kOpLineInd1 = 0x20;
inline constexpr unsigned char kOpTextInd0 = 0x35, kOpTextInd1 = 0x30;
inline constexpr unsigned char kOpFillInd0 = 0x36, kOpFillInd1 = 0x20;
inline constexpr unsigned char kOpEscape0 = 0x37, kOpEscape1 = 0x20;
inline constexpr unsigned char kOpInvert0 = 0x3A, kOpInvert1 = 0x37;

// Escape sub-codes the host sends.
inline constexpr std::int16_t kEscLampOn = 1;
inline constexpr std::int16_t kEscLampOff = 2;
inline constexpr std::int16_t kEscTcText = 8;
inline constexpr std::int16_t kEscTcPos = 9;
inline constexpr std::int16_t kEscLampFlash = 16;

// One element under construction. Once it would grow past kMaxElementBytes
// it is marked overflowed and packs to an empty line.
struct Element {
  unsigned char bytes[CGI_LINE_SIZE];   // the element, NUL-terminated when packed
  int len;                              // bytes so far, 0..kMaxElementBytes
  bool overflow;                        // something did not fit
};

void el_begin(Element& el, unsigned char op);                       // one-byte opcode
void el_begin(Element& el, unsigned char op0, unsigned char op1);   // two-byte opcode
void el_int(Element& el, std::int16_t value);
void el_point(Element& el, int h, int v);
// SOS, the characters below 0x80, ST. Characters from 0x80 up are left out
// (the program drops them anyway).
void el_string(Element& el, const char* text);
// The "$xx " line ended by CR, or "" when the element overflowed.
std::string el_line(const Element& el);

// ---- Receiving lines ------------------------------------------------------

inline constexpr int kMaxRecord = 255;   // bytes of one received element

// Decodes one received line (without its line end) into rec: every "$" and
// two hex digits is one byte, anything else is skipped, "/*" ends the data.
// Returns the record length, or -1 when the line is malformed (a "$" not
// followed by two hex digits, or more than kMaxRecord bytes). rec holds at
// least kMaxRecord + 1 bytes and is NUL-terminated.
int unescape_line(const char* line, int len, unsigned char* rec);

// A cursor over a record, read the way the program reads it.
struct Reader {
  const unsigned char* rec;   // NUL-terminated record
  int pos;                    // next unread byte
};
// One integer into value (16-bit two's complement); false when the record
// ends first, leaving pos on the NUL.
bool read_int(Reader& rd, std::uint16_t& value);

// What an event escape from the program says.
enum class EventKind { None, SwitchPressed, SwitchReleased, Dial, Idle, Key };
struct Event {
  EventKind kind;
  int value;   // switch number, key code or signed dial motion
};

// Reads a record as an event escape; kind kNone when it is not one.
Event parse_event(const unsigned char* rec);
// The event in words: "switch 62 pressed", "key 65", "dial -7", "idle".
std::string describe_event(const Event& ev);
// A received line in words: the event it carries, or what is wrong with it.
std::string describe_line(const char* line, int len, Event* ev_out);

}   // namespace demo
