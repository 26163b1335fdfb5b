// Local heap, profile (INI) files, version and memory queries, wsprintf.
//
// Profile files live in the platform's Windows directory: $TLRX_WINDIR,
// else ~/.config/tellurix (created when first written). A bare file name
// is taken from there; paths are not accepted from callers.
//
// Profile file rules (the files are read and written by our own small
// reader and writer, never rewritten wholesale):
//   - "[section]" opens a section, "key=value" is an entry, a line whose
//     first non-blank character is ';' is a comment. Section and key names
//     match without regard to case and to blanks around them; the first
//     matching section and the first matching key in it count.
//   - Values are taken with blanks around them removed, and with one pair
//     of matching surrounding quotes (" or ') removed.
//   - Files larger than kMaxProfileFileBytes are not read (every key is
//     missing) and not written (the write fails), so a huge file can
//     neither exhaust memory nor be cut short by a rewrite.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <type_traits>

#include "platform/types.h"

// ---------------------------------------------------------------------------
// Local heap
// ---------------------------------------------------------------------------
// Always zero-filled (LMEM_ZEROINIT or not), so no caller reads stale
// bytes; a request of 0 bytes still gives a block. Null on failure.
void* LocalAlloc(UINT flags, std::size_t bytes);
void* LocalFree(void* mem);   // null on success; null in, null out

// ---------------------------------------------------------------------------
// Profile files
// ---------------------------------------------------------------------------
inline constexpr std::size_t kMaxProfileFileBytes = 1u << 20;   // 1 MiB: far above any real INI

// The value's leading decimal digits with an optional sign ('+' or '-');
// a missing key, a missing file, a bad file name, or a value with no
// digits gives the default. Values beyond the int range are clamped to
// INT_MIN..INT_MAX; the int is returned as UINT (so -1 reads as 0xFFFFFFFF,
// as callers storing it into an int expect).
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName);
// Copies the value (or the default; null default means "") into out,
// cut to outSize - 1 characters and always NUL-terminated when outSize > 0.
// Returns the characters copied, without the NUL. A null key lists the
// section's keys, a null section lists the sections: each name followed by
// a NUL, the list ended by a second NUL; a list that does not fit is cut,
// still ends in two NULs, and gives outSize - 2.
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* out, int outSize, const char* fileName);
// Keeps every other section, key, comment and line of the file as it is
// (line endings included); writes the section name exactly as given. A
// new key goes after the last entry of its section; a new section goes at
// the end of the file. A null value deletes the key; a null key deletes
// the section. FALSE (file unchanged) for a bad file name, names or a value
// holding a line break, names holding '=' / ']', or a file too large.
// The file is replaced atomically (written beside it, then renamed).
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

// ---------------------------------------------------------------------------
// Version and memory
// ---------------------------------------------------------------------------
DWORD GetVersion();    // 3.10: low byte 3, next byte 10; high word DOS 5.00
DWORD GetWinFlags();   // WF_ENHANCED | WF_PMODE
// MemAvailable of /proc/meminfo in bytes, held to 32 bits (0xFFFFFFFF when
// more); falls back to the free physical pages when /proc is unreadable.
DWORD GetFreeSpace(UINT flags);
// Percent of the machine's memory that is available (MemAvailable of
// MemTotal), 0..100: the nearest thing a Linux desktop has to the old
// system's free resource heaps. 100 when neither can be read.
UINT GetFreeSystemResources(UINT flags);

int lstrlen(const char* s);   // 0 for null

// Milliseconds since the platform started, on a monotonic clock (never set
// back); wraps after about 49 days, and differences of two readings are
// right across the wrap.
DWORD GetTickCount();

// ---------------------------------------------------------------------------
// wsprintf
// ---------------------------------------------------------------------------
// Formats %d %i %u %x %X %c %s %% with an optional 'l' (%ld %lu %lx), the
// flags '0' and '-', a width and a precision (minimum digits for numbers,
// maximum characters for %s). A null %s prints "(null)". Any other
// character after '%' is printed as it stands. Never writes more than
// `size` bytes (NUL included; nothing at all when size is 0); returns the
// characters written, without the NUL.
//
// Arguments of wvsprintf_bounded/wsprintf_bounded follow C's varargs:
// %d %i %c take int, %u %x take unsigned int, %ld takes long and %lu %lx
// unsigned long (64-bit here, where the original's long was 32-bit: a
// caller passing a 32-bit value for %ld must cast it to long).
// The wsprintf template below is the safe way in: it hands the formatter a
// list of its arguments, every integer widened to 64 bits, so neither a
// mismatch between a conversion and an argument's size nor a missing
// argument can read past what was passed; %d %i %c %u %x then use the low
// 32 bits (as int / unsigned int), %ld %lu %lx the whole value.
int wvsprintf_bounded(char* out, std::size_t size, const char* format, std::va_list args);
int wsprintf_bounded(char* out, std::size_t size, const char* format, ...);

namespace platform_detail {
// One argument of the wsprintf template: an integer widened to 64 bits
// (signed ones sign-extended) or a pointer.
struct FormatArg {
  bool isPointer;
  unsigned long long value;
  const void* pointer;
};
// Formats from a list instead of varargs: a conversion with no argument left
// prints as 0 / "(null)", a %s given an integer prints "(null)", a number
// given a pointer prints 0. Nothing is ever read past the list.
int wsprintf_list(char* out, std::size_t size, const char* format, const FormatArg* args,
                  std::size_t count);

template <typename T>
FormatArg MakeFormatArg(T v) {
  if constexpr (std::is_enum_v<T>) {
    return MakeFormatArg(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>) {
      return {false, static_cast<unsigned long long>(static_cast<long long>(v)), nullptr};
    } else {
      return {false, static_cast<unsigned long long>(v), nullptr};
    }
  } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
    return {true, 0, static_cast<const void*>(v)};
  } else {
    static_assert(std::is_integral_v<T>, "wsprintf takes integers and strings only");
    return {};
  }
}

template <typename... Args>
int wsprintf_any(char* out, std::size_t size, const char* format, Args... args) {
  const FormatArg list[sizeof...(Args) + 1] = {MakeFormatArg(args)..., FormatArg{}};
  return wsprintf_list(out, size, format, list, sizeof...(Args));
}
}   // namespace platform_detail

// The destination is a fixed-size array, so the bound is known.
template <std::size_t N, typename... Args>
int wsprintf(char (&out)[N], const char* format, Args... args) {
  return platform_detail::wsprintf_any(out, N, format, args...);
}
template <std::size_t N, typename... Args>
int wsprintf(unsigned char (&out)[N], const char* format, Args... args) {
  return platform_detail::wsprintf_any(reinterpret_cast<char*>(out), N, format, args...);
}

// ---------------------------------------------------------------------------
// Cursors
// ---------------------------------------------------------------------------
// IDC_ARROW and IDC_WAIT (instance null); anything else gives 0.
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
// The wait cursor shows over the whole application (Qt's override cursor);
// IDC_ARROW or 0 takes it away again. Returns the previous cursor (IDC_ARROW
// at start). Without a Qt application it only keeps track.
HCURSOR SetCursor(HCURSOR cursor);
