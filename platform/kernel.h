// Local heap, profile (INI) files, version and memory queries, wsprintf.
//
// Profile files live in the platform's Windows directory: $TLRX_WINDIR,
// else ~/.config/tellurix (created when first written). A bare file name
// is taken from there; paths are not accepted from callers.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/types.h"

// Zero-filled with LMEM_ZEROINIT; null on failure.
void* LocalAlloc(UINT flags, std::size_t bytes);
void* LocalFree(void* mem);   // null on success

// The value's leading decimal digits with an optional sign; a missing key
// or a value with no digits gives the default.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName);
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* out, int outSize, const char* fileName);
// Keeps every other section, key and comment of the file as it is; writes
// the section name exactly as given.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

DWORD GetVersion();            // 3.10: low byte 3, next byte 10
DWORD GetWinFlags();           // enhanced mode
DWORD GetFreeSpace(UINT flags);   // free memory in bytes, held to 32 bits
UINT GetFreeSystemResources(UINT flags);   // percent

int lstrlen(const char* s);

// Formats like the original: %d %u %ld %lu %x %lx %s %c with flags 0 and -,
// a width and a precision, %%. Never writes more than `size` bytes
// (NUL included); returns the characters written, without the NUL.
int wvsprintf_bounded(char* out, std::size_t size, const char* format, std::va_list args);
int wsprintf_bounded(char* out, std::size_t size, const char* format, ...);

// The destination is a fixed-size array, so the bound is known.
template <std::size_t N, typename... Args>
int wsprintf(char (&out)[N], const char* format, Args... args) {
  return wsprintf_bounded(out, N, format, args...);
}
template <std::size_t N, typename... Args>
int wsprintf(unsigned char (&out)[N], const char* format, Args... args) {
  return wsprintf_bounded(reinterpret_cast<char*>(out), N, format, args...);
}

// Cursors
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
