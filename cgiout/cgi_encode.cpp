// Send side of the element stream: the shortest encoding of an integer
// parameter, and the packing of an element into a line of "$hh " escapes
// ended by CR.
#include "cgiout/cgi_encode.h"

#include <cstdint>

namespace {

constexpr unsigned char kFirst = 0x40;   // every parameter byte has bit 6 set
constexpr unsigned char kMore = 0x20;    // another byte follows
constexpr unsigned char kSign = 0x10;    // first byte: the value is negative
constexpr unsigned char kFollow = kFirst | kMore;
constexpr unsigned int kOneByteLimit = 16;   // magnitudes below fit the first byte's four bits
constexpr unsigned int kGroupBits = 0x1F;
constexpr unsigned int kTopGroupStart = 1u << 14;   // too wide for the first byte's four bits
constexpr unsigned int kMidGroupStart = 1u << 9;
constexpr unsigned int kLowGroupStart = 1u << 4;

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kCharsPerByte = 4;              // "$", two digits, a space
constexpr int kMaxLine = CGI_LINE_SIZE - 1;   // characters, CR included, NUL excluded
// Whole bytes that fit a line with its CR: 63.
constexpr int kMaxPackedBytes = (kMaxLine - 1) / kCharsPerByte;
constexpr unsigned char kCR = 0x0D;

}   // namespace

int cgi_add_int(unsigned char* buf, int pos, std::int16_t data) {
  unsigned char first = kFirst;
  auto magnitude = static_cast<std::uint16_t>(data);
  if (data < 0) {
    first |= kSign;
    magnitude = static_cast<std::uint16_t>(0u - magnitude);
  }
  if (magnitude < kOneByteLimit) {
    buf[pos] = static_cast<unsigned char>(first + magnitude);
    return pos + 1;
  }
  first |= kMore;
  const unsigned int groups[] = {(magnitude >> 10) & kGroupBits, (magnitude >> 5) & kGroupBits};
  // The first byte holds a leading group only when it fits its four bits;
  // otherwise it goes out bare (group value zero) ahead of the group.
  const unsigned int group_starts[] = {kTopGroupStart, kMidGroupStart};
  bool started = false;
  for (int g = 0; g < 2; ++g) {
    if (!started && (magnitude & group_starts[g]) != 0) {
      buf[pos++] = first;
      started = true;
    }
    if (started || groups[g] != 0) {
      buf[pos++] = static_cast<unsigned char>((started ? kFollow : first) + groups[g]);
      started = true;
    }
  }
  if (!started && (magnitude & kLowGroupStart) != 0) {
    buf[pos++] = first;
    started = true;
  }
  // Only -32768 (magnitude bit 15 alone) gets here unstarted: its first byte
  // becomes the last, without the continuation bit, so it goes out as 0x50.
  const unsigned char last = started ? kFirst : static_cast<unsigned char>(first & ~kMore);
  buf[pos++] = static_cast<unsigned char>(last + (magnitude & kGroupBits));
  return pos;
}

int pack_string(unsigned char* data_str, unsigned char* /*comm_str*/) {
  unsigned char line[CGI_LINE_SIZE];
  int len = 0;
  for (int i = 0; i < kMaxPackedBytes && data_str[i] != 0; ++i) {
    const unsigned char b = data_str[i];
    line[len++] = '$';
    line[len++] = static_cast<unsigned char>(kHexDigits[b >> 4]);
    line[len++] = static_cast<unsigned char>(kHexDigits[b & 0x0F]);
    line[len++] = ' ';
  }
  line[len++] = kCR;
  line[len] = 0;
  for (int i = 0; i <= len; ++i) data_str[i] = line[i];
  return 0;
}
