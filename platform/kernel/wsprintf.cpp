// wsprintf: the bounded formatter behind the wsprintf template of kernel.h.
//
// One formatter serves two ways of passing arguments: C's varargs
// (wvsprintf_bounded) and the template's list of widened arguments
// (wsprintf_list). CArgs and ListArgs hide the difference.

#include "platform/kernel.h"

namespace {

constexpr int kMaxFieldWidth = 1024;   // wider fields are cut to this; the output is bounded anyway
constexpr const char kNullText[] = "(null)";

// Output that stops at size - 1 characters and always ends in a NUL.
struct Sink {
  char* out;
  std::size_t size;
  std::size_t len = 0;

  bool Full() const { return len + 1 >= size; }
  void Put(char c) {
    if (!Full()) out[len++] = c;
  }
  void Finish() {
    if (size > 0) out[len] = '\0';
  }
};

// How a conversion asks for its argument.
enum class ArgKind { Int, UInt, Long, ULong, Char, String };

struct CArgs {
  std::va_list* ap;
  long long Signed(ArgKind k) { return k == ArgKind::Long ? va_arg(*ap, long) : va_arg(*ap, int); }
  unsigned long long Unsigned(ArgKind k) {
    return k == ArgKind::ULong ? va_arg(*ap, unsigned long) : va_arg(*ap, unsigned int);
  }
  const char* String() { return va_arg(*ap, const char*); }
};

struct ListArgs {
  const platform_detail::FormatArg* args;
  std::size_t count;
  std::size_t next = 0;

  const platform_detail::FormatArg* Take() { return next < count ? &args[next++] : nullptr; }
  unsigned long long Number() {
    const platform_detail::FormatArg* a = Take();
    return a != nullptr && !a->isPointer ? a->value : 0;
  }
  long long Signed(ArgKind k) {
    const unsigned long long raw = Number();
    if (k == ArgKind::Long) return static_cast<long long>(raw);
    return static_cast<int>(static_cast<unsigned int>(raw));   // low 32 bits, as an int
  }
  unsigned long long Unsigned(ArgKind k) {
    const unsigned long long raw = Number();
    return k == ArgKind::ULong ? raw : static_cast<unsigned int>(raw);
  }
  const char* String() {
    const platform_detail::FormatArg* a = Take();
    return a != nullptr && a->isPointer ? static_cast<const char*>(a->pointer) : nullptr;
  }
};

struct Conversion {
  bool left = false;   // '-'
  bool zero = false;   // '0'
  int width = 0;
  int precision = -1;   // -1: none
};

void padWith(Sink& sink, char c, int n) {
  for (int i = 0; i < n && !sink.Full(); ++i) sink.Put(c);
}

// Digits of v in base 10 or 16, most significant first; returns the count.
int toDigits(unsigned long long v, unsigned base, bool upper, char* buf) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char rev[24];
  int n = 0;
  do {
    rev[n++] = digits[v % base];
    v /= base;
  } while (v != 0);
  for (int i = 0; i < n; ++i) buf[i] = rev[n - 1 - i];
  return n;
}

void putNumber(Sink& sink, const Conversion& conv, bool negative, unsigned long long magnitude,
               unsigned base, bool upper) {
  char digits[24];
  int n = toDigits(magnitude, base, upper, digits);
  if (conv.precision == 0 && magnitude == 0) n = 0;   // as C: "%.0d" of 0 prints nothing
  const int zeros = conv.precision > n ? conv.precision - n : 0;
  const int body = (negative ? 1 : 0) + zeros + n;
  const int fill = conv.width > body ? conv.width - body : 0;
  const bool zeroFill = conv.zero && !conv.left && conv.precision < 0;
  if (!conv.left && !zeroFill) padWith(sink, ' ', fill);
  if (negative) sink.Put('-');
  if (zeroFill) padWith(sink, '0', fill);
  padWith(sink, '0', zeros);
  for (int i = 0; i < n; ++i) sink.Put(digits[i]);
  if (conv.left) padWith(sink, ' ', fill);
}

void putText(Sink& sink, const Conversion& conv, const char* s) {
  if (s == nullptr) s = kNullText;
  int n = 0;
  while (s[n] != '\0' && (conv.precision < 0 || n < conv.precision)) ++n;
  const int fill = conv.width > n ? conv.width - n : 0;
  if (!conv.left) padWith(sink, conv.zero ? '0' : ' ', fill);
  for (int i = 0; i < n; ++i) sink.Put(s[i]);
  if (conv.left) padWith(sink, ' ', fill);
}

// Reads a decimal field (width or precision), held to kMaxFieldWidth.
int readField(const char*& p) {
  int v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    if (v > kMaxFieldWidth) v = kMaxFieldWidth;
    ++p;
  }
  return v;
}

template <typename Args>
int formatInto(char* out, std::size_t size, const char* format, Args args) {
  Sink sink{out, size};
  if (format == nullptr) format = "";
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      sink.Put(*p);
      continue;
    }
    ++p;
    Conversion conv;
    for (;; ++p) {
      if (*p == '-') {
        conv.left = true;
      } else if (*p == '0') {
        conv.zero = true;
      } else {
        break;
      }
    }
    conv.width = readField(p);
    if (*p == '.') {
      ++p;
      conv.precision = readField(p);
    }
    bool isLong = false;
    if (*p == 'l') {
      isLong = true;
      ++p;
    }
    switch (*p) {
      case 'd':
      case 'i': {
        const long long v = args.Signed(isLong ? ArgKind::Long : ArgKind::Int);
        // The magnitude of LLONG_MIN does not fit a long long: negate as unsigned.
        const unsigned long long mag = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                             : static_cast<unsigned long long>(v);
        putNumber(sink, conv, v < 0, mag, 10, false);
        break;
      }
      case 'u':
        putNumber(sink, conv, false, args.Unsigned(isLong ? ArgKind::ULong : ArgKind::UInt), 10,
                  false);
        break;
      case 'x':
      case 'X':
        putNumber(sink, conv, false, args.Unsigned(isLong ? ArgKind::ULong : ArgKind::UInt), 16,
                  *p == 'X');
        break;
      case 'c': {
        const char c[2] = {static_cast<char>(args.Signed(ArgKind::Int)), '\0'};
        Conversion one = conv;
        one.precision = 1;
        if (c[0] == '\0') {
          sink.Put('\0');   // as C: the character is written even when it is NUL
        } else {
          putText(sink, one, c);
        }
        break;
      }
      case 's': putText(sink, conv, args.String()); break;
      case '\0':
        sink.Put('%');   // a '%' that ends the format prints as it stands
        --p;             // and the loop stops on the NUL
        break;
      default:
        sink.Put(*p);   // "%%" and anything unknown: the character as it stands
        break;
    }
  }
  sink.Finish();
  return static_cast<int>(sink.len);
}

}   // namespace

int wvsprintf_bounded(char* out, std::size_t size, const char* format, std::va_list args) {
  if (out == nullptr) return 0;
  std::va_list copy;
  va_copy(copy, args);
  const int n = formatInto(out, size, format, CArgs{&copy});
  va_end(copy);
  return n;
}

int wsprintf_bounded(char* out, std::size_t size, const char* format, ...) {
  std::va_list ap;
  va_start(ap, format);
  const int n = wvsprintf_bounded(out, size, format, ap);
  va_end(ap);
  return n;
}

namespace platform_detail {
int wsprintf_list(char* out, std::size_t size, const char* format, const FormatArg* args,
                  std::size_t count) {
  if (out == nullptr) return 0;
  return formatInto(out, size, format, ListArgs{args, count});
}
}   // namespace platform_detail
