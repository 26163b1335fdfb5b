// The capture format: a session on the serial port as lines of text, one
// record a line, that give back every byte exactly and can be searched with
// grep (docs/capture.md describes it for users).
//
//   # tellurix capture 1
//   0 open /dev/ttyUSB0
//   12 rx $30 $34 \r$20 $4a $60 $54 $69 $4c $66 $48 \r
//   530 tx $37 $20 $41 $61 $5d $42 \r
//   2210 error 1024
//   2211 close
//
// A record is the milliseconds since the capture began, a mark, and for
// data the bytes: rx the host sent them (the program read them), tx the
// program wrote them. Bytes 0x21..0x7E other than the backslash stand for
// themselves, and so does a space that is not the record's last byte;
// everything else is \\, \r, \n, \t or \xHH (two hexadecimal digits, either
// case); any other byte found raw in a record is an error. Lines starting
// with "#" and empty lines carry nothing. Every record ends with its line
// end, so a last line without one was cut short while it was written.
//
// Plain C++, no Qt: the program writes it, the demo host and the render
// tool read it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform_capture {

inline constexpr char kHeader[] = "# tellurix capture 1";
// The longest line a reader takes: a 2000-byte block escaped in full is
// 8000 characters, so this is far more than any writer makes.
inline constexpr std::size_t kMaxLineChars = 65536;

// The largest capture (or element file) a reader takes whole: about a day
// of a full line at 38400 baud. Reading stops there, so a wrong path such
// as a device that never ends gives an error and not an exhausted memory.
inline constexpr std::size_t kMaxCaptureBytes = std::size_t{256} << 20;

enum class Kind {
  Received,   // "rx": bytes from the host
  Sent,       // "tx": bytes to the host
  Open,       // "open DEVICE": the port opened on this device
  Close,      // "close": the port closed
  Error,      // "error WORD": a line error word, as GetCommError gives it
};

struct Record {
  std::uint64_t ms = 0;   // since the capture began; never goes down
  Kind kind = Kind::Received;
  std::string bytes;   // rx and tx: the bytes; open: the device
  int errorWord = 0;   // error: -32768..32767
};

// One record as a line, ending in "\n".
std::string FormatRecord(const Record& r);
// The escaped form of bytes, as a data record holds them.
std::string EscapeBytes(std::string_view bytes);

// One line (without its line end) into a record. Returns 1 for a record,
// 0 for a line that carries nothing (comment, empty), -1 for a malformed
// line, with what is wrong in `why`. `r` is changed only on 1.
int ParseLine(std::string_view line, Record* r, std::string* why);

// True when the text opens with the header line.
bool LooksLikeCapture(std::string_view text);
// True when the text's first line starts with "#": a capture's header, or
// a header of another version or mistyped, which is no element file
// either.
bool StartsLikeCapture(std::string_view text);

// Reads the file at `path` whole into `text`. False with "FILE: reason" in
// `error` when it cannot be opened or read, or holds more than `maxBytes`
// ("FILE: larger than N bytes, the most a capture holds"); `text` is then
// empty.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error,
                   std::size_t maxBytes = kMaxCaptureBytes);

// Reads a whole capture: the header must come first, times never go down.
// On failure returns false with `error` as "FILE:LINE: what is wrong" and
// `records` holding the records before the bad line. `lines` (may be null)
// gets each record's line number.
// A last record line without its line end (cut short) is dropped: the
// capture still reads, with every record before it, and `warning` (may be
// null; else emptied first) says "FILE:LINE: the last line has no line
// end ...".
// Reading stops at `maxBytes` as ReadWholeFile says.
bool ReadCapture(const std::string& path, std::vector<Record>* records, std::string* error,
                 std::vector<int>* lines = nullptr, std::string* warning = nullptr,
                 std::size_t maxBytes = kMaxCaptureBytes);
// The same from text already read; `name` stands for FILE in the messages.
bool ParseCapture(std::string_view text, const std::string& name, std::vector<Record>* records,
                  std::string* error, std::vector<int>* lines = nullptr,
                  std::string* warning = nullptr);

}   // namespace platform_capture
