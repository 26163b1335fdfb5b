// The capture format's writer and reader (see capture_format.h).
#include "platform/capture_format.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

namespace platform_capture {
namespace {

// Turns capture records into text lines and lines back into records, with one table of marks
// serving both directions. Writing goes through FormatRecord, which escapes data bytes so that a
// record stays on one line. Reading goes from ReadCapture through ReadWholeFile to ParseCapture,
// which checks the header, splits the lines and hands each to ParseLine, where data is unescaped.
// Nothing here keeps state between calls; results and error texts go to the caller's objects.
struct MarkRow {
  const char* word;
  Kind kind;
};

constexpr MarkRow kMarks[] = {
    {"rx", Kind::Received}, {"tx", Kind::Sent},     {"open", Kind::Open},
    {"close", Kind::Close}, {"error", Kind::Error},
};

// A kind without a row in kMarks gives "?", which ParseLine refuses as an unknown mark, so a new
// kind needs its row there.
const char* wordOf(Kind k) {
  for (const MarkRow& m : kMarks) {
    if (m.kind == k) return m.word;
  }
  return "?";
}

constexpr char kHex[] = "0123456789abcdef";

// The -1 for a character that is no hexadecimal digit lets unescape tell a bad digit from the
// value 0.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte the writer puts in a record as itself: the printable characters
// and the space.
bool standsForItself(unsigned char b) { return b >= 0x20 && b <= 0x7E; }

// "a raw byte 0x00 where the format writes \x00": a NUL or a tab written
// as such is no capture's, and a reader does not guess what it stood for.
std::string rawByteWhy(unsigned char b) {
  // The high four bits come first: 0x1B gives '1' from b >> 4 and 'b' from b & 0xF.
  std::string hex = {kHex[b >> 4], kHex[b & 0xF]};
  return "a raw byte 0x" + hex + " where the format writes \\x" + hex;
}

// Undoes EscapeBytes; false with why on a bad escape or a raw byte.
bool unescape(std::string_view text, std::string* out, std::string* why) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\') {
      if (!standsForItself(static_cast<unsigned char>(c))) {
        *why = rawByteWhy(static_cast<unsigned char>(c));
        return false;
      }
      out->push_back(c);
      continue;
    }
    if (i + 1 >= text.size()) {
      *why = "a backslash ends the line";
      return false;
    }
    // Steps onto the character after the backslash; the loop's own ++i then passes it, so an
    // escaped backslash is not taken as the start of another escape.
    const char e = text[++i];
    switch (e) {
      case '\\': out->push_back('\\'); break;
      case 'r': out->push_back('\r'); break;
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case 'x': {
        // Each digit has its own bounds test, so text ending in "\x4" gives lo = -1 and an error,
        // not a read past the end. With "\x7e", hi is 7 and lo is 14, which makes 7 * 16 + 14 =
        // 126.
        const int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *why = "\\x needs two hexadecimal digits";
          return false;
        }
        out->push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop's ++i moves past the second one.
        i += 2;
        break;
      }
      default:
        *why = std::string("unknown escape \\") +
               (e >= 0x21 && e <= 0x7E ? std::string(1, e) : "?");
        return false;
    }
  }
  return true;
}

}   // namespace

// Works on unsigned values, since a plain char may be negative from 0x80 up and would then be a
// wrong index into kHex. A space is written as itself only when another byte follows: "a b "
// becomes "a b\x20", so no data record ends in a space that is easily lost.
std::string EscapeBytes(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size() + bytes.size() / 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\\') {
      s += "\\\\";
    } else if (b == '\r') {
      s += "\\r";
    } else if (b == '\n') {
      s += "\\n";
    } else if (b == '\t') {
      s += "\\t";
    } else if ((b >= 0x21 && b <= 0x7E) || (b == ' ' && i + 1 < bytes.size())) {
      s.push_back(static_cast<char>(b));
    } else {
      s += "\\x";
      s.push_back(kHex[b >> 4]);
      s.push_back(kHex[b & 0xF]);
    }
  }
  return s;
}

// Bytes are not checked for emptiness here: an rx, tx or open record without any would give a line
// that ParseLine refuses, so callers must supply at least one.
std::string FormatRecord(const Record& r) {
  std::string line = std::to_string(r.ms);
  line += ' ';
  line += wordOf(r.kind);
  switch (r.kind) {
    case Kind::Received:
    case Kind::Sent:
    case Kind::Open:
      line += ' ';
      line += EscapeBytes(r.bytes);
      break;
    case Kind::Error:
      line += ' ';
      line += std::to_string(r.errorWord);
      break;
    case Kind::Close: break;
  }
  line += '\n';
  return line;
}

int ParseLine(std::string_view line, Record* r, std::string* why) {
  // Tested before the length, so a comment line may be longer than kMaxLineChars.
  if (line.empty() || line[0] == '#') return 0;
  if (line.size() > kMaxLineChars) {
    *why = "line too long";
    return -1;
  }
  // Milliseconds.
  std::size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == 0) {
    *why = "a record starts with the milliseconds";
    return -1;
  }
  std::uint64_t ms = 0;
  const auto [ptr, ec] = std::from_chars(line.data(), line.data() + i, ms);
  // The range holds digits only, so what can fail here is a number too large for 64 bits.
  if (ec != std::errc() || ptr != line.data() + i) {
    *why = "milliseconds out of range";
    return -1;
  }
  if (i >= line.size() || line[i] != ' ') {
    *why = "a space must follow the milliseconds";
    return -1;
  }
  // Mark.
  const std::size_t markStart = i + 1;
  // Only the first space after the mark separates; later ones belong to the data. In "12 rx $30
  // $34" the mark runs from 3 to 5 and the rest, from 6, is "$30 $34".
  std::size_t markEnd = line.find(' ', markStart);
  if (markEnd == std::string_view::npos) markEnd = line.size();
  const std::string_view mark = line.substr(markStart, markEnd - markStart);
  const MarkRow* row = nullptr;
  for (const MarkRow& m : kMarks) {
    if (mark == m.word) row = &m;
  }
  if (row == nullptr) {
    *why = "unknown mark \"" + std::string(mark.substr(0, 16)) + "\"";
    return -1;
  }
  const bool hasRest = markEnd < line.size();
  const std::string_view rest = hasRest ? line.substr(markEnd + 1) : std::string_view();

  // Filled apart from the caller's record, which is assigned only after every check has passed.
  Record out;
  out.ms = ms;
  out.kind = row->kind;
  switch (row->kind) {
    case Kind::Received:
    case Kind::Sent:
      if (!hasRest || rest.empty()) {
        *why = std::string(row->word) + " needs bytes";
        return -1;
      }
      if (!unescape(rest, &out.bytes, why)) return -1;
      break;
    case Kind::Open:
      if (!hasRest || rest.empty()) {
        *why = "open needs the device";
        return -1;
      }
      if (!unescape(rest, &out.bytes, why)) return -1;
      break;
    case Kind::Close:
      // Even a single space after "close" counts as a rest and is refused.
      if (hasRest) {
        *why = "close takes nothing after it";
        return -1;
      }
      break;
    case Kind::Error: {
      int word = 0;
      const char* b = rest.data();
      const char* e = rest.data() + rest.size();
      const auto [p, err] = std::from_chars(b, e, word);
      // The p != e test refuses trailing characters: "1024x" converts to 1024 but stops before the
      // x.
      if (!hasRest || rest.empty() || err != std::errc() || p != e || word < -32768 ||
          word > 32767) {
        *why = "error needs a word from -32768 to 32767";
        return -1;
      }
      out.errorWord = word;
      break;
    }
  }
  *r = std::move(out);
  return 1;
}

bool LooksLikeCapture(std::string_view text) {
  const std::size_t n = std::strlen(kHeader);
  if (text.substr(0, n) != kHeader) return false;
  // The header must end there, so a first line ending in "capture 10" does not pass as "capture
  // 1".
  return text.size() == n || text[n] == '\n' || text[n] == '\r';
}

bool StartsLikeCapture(std::string_view text) { return !text.empty() && text[0] == '#'; }

bool ParseCapture(std::string_view text, const std::string& name, std::vector<Record>* records,
                  std::string* error, std::vector<int>* lines, std::string* warning) {
  records->clear();
  if (lines != nullptr) lines->clear();
  if (warning != nullptr) warning->clear();
  auto fail = [&](int lineNo, const std::string& why) {
    *error = name + ":" + std::to_string(lineNo) + ": " + why;
    return false;
  };
  if (!LooksLikeCapture(text))
    return fail(1, std::string("not a capture: the first line must be \"") + kHeader + "\"");
  std::uint64_t last = 0;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A cut record can still parse, "12 rx $3" left from "12 rx $30" for one, so the missing line
    // end has to be noticed before ParseLine sees the line.
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // The writer escapes every carriage return in the data, so a raw one at the end can only
    // belong to the line end.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);   // written on another system
    // The writer ends every record with its line end: a record without
    // one is what a crash or a full disk left in the middle of writing it.
    if (!ended && lineNo > 1 && !line.empty() && line[0] != '#') {
      if (warning != nullptr) {
        *warning = name + ":" + std::to_string(lineNo) +
                   ": the last line has no line end (the capture was cut short); dropped";
      }
      break;
    }
    Record r;
    std::string why;
    const int got = ParseLine(line, &r, &why);
    if (got < 0) return fail(lineNo, why);
    if (got == 0) continue;
    // Equal times pass, as several records may fall within one millisecond.
    if (r.ms < last) return fail(lineNo, "time goes back from " + std::to_string(last) + " ms");
    last = r.ms;
    records->push_back(std::move(r));
    if (lines != nullptr) lines->push_back(lineNo);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error,
                   std::size_t maxBytes) {
  text->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  char buf[65536];
  std::size_t n = 0;
  bool tooBig = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // The text never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100000 and
    // 65536 bytes held, a block of 34464 still fits and one of 34465 does not.
    if (n > maxBytes - text->size()) {
      tooBig = true;
      break;
    }
    text->append(buf, n);
  }
  const bool bad = !tooBig && std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int readErrno = errno;
  std::fclose(f);
  if (tooBig || bad) {
    text->clear();
    *error = path + ": " +
             (tooBig
                  ? "larger than " + std::to_string(maxBytes) + " bytes, the most a capture holds"
                  : std::string(std::strerror(readErrno)));
    return false;
  }
  return true;
}

bool ReadCapture(const std::string& path, std::vector<Record>* records, std::string* error,
                 std::vector<int>* lines, std::string* warning, std::size_t maxBytes) {
  // Cleared here as well as in ParseCapture, which is not reached when the file cannot be read;
  // the caller is then not left with records of an earlier capture.
  records->clear();
  if (lines != nullptr) lines->clear();
  std::string text;
  if (!ReadWholeFile(path, &text, error, maxBytes)) return false;
  return ParseCapture(text, path, records, error, lines, warning);
}

}   // namespace platform_capture
