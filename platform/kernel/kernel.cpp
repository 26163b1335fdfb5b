// Local heap, version and mode, free memory and resources, lstrlen.
//
// Memory figures come from /proc/meminfo (MemAvailable, MemTotal), with the
// physical page counts of sysconf as the fallback when /proc is unreadable.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/kernel.h"
#include "platform/kernel/reported_system.h"

namespace {

constexpr DWORD kWindowsVersion = 0x0A03;   // low byte 3, next byte 10: version 3.10
constexpr DWORD kDosVersion = 0x0500;       // high word: DOS 5.00
constexpr const char kMemInfoPath[] = "/proc/meminfo";
constexpr std::uint64_t kKiB = 1024;

// Reads one "Name:   123 kB" line of /proc/meminfo, in bytes; false when absent.
bool memInfoBytes(const char* name, std::uint64_t* bytes) {
  std::FILE* f = std::fopen(kMemInfoPath, "re");
  if (f == nullptr) return false;
  char line[256];
  const std::size_t nameLen = std::strlen(name);
  bool found = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, name, nameLen) != 0 || line[nameLen] != ':') continue;
    char* end = nullptr;
    const unsigned long long kib = std::strtoull(line + nameLen + 1, &end, 10);
    if (end != line + nameLen + 1) {
      *bytes = kib > UINT64_MAX / kKiB ? UINT64_MAX : kib * kKiB;
      found = true;
    }
    break;
  }
  std::fclose(f);
  return found;
}

std::uint64_t pagesBytes(int which) {
  const long pages = sysconf(which);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t availableBytes() {
  std::uint64_t b = 0;
  if (memInfoBytes("MemAvailable", &b)) return b;
  return pagesBytes(_SC_AVPHYS_PAGES);
}

std::uint64_t totalBytes() {
  std::uint64_t b = 0;
  if (memInfoBytes("MemTotal", &b)) return b;
  return pagesBytes(_SC_PHYS_PAGES);
}

}   // namespace

void* LocalAlloc(UINT /*flags*/, std::size_t bytes) {
  return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void* LocalFree(void* mem) {
  std::free(mem);
  return nullptr;
}

DWORD GetTickCount() { return platform_time(); }   // the clock messages are stamped with

namespace {
// What platform_report_system asked these to report instead.
bool g_haveVersion = false;
DWORD g_version = 0;
bool g_haveFlags = false;
DWORD g_flags = 0;
}   // namespace

DWORD GetVersion() { return g_haveVersion ? g_version : (kDosVersion << 16) | kWindowsVersion; }

DWORD GetWinFlags() { return g_haveFlags ? g_flags : WF_ENHANCED | WF_PMODE; }

void platform_report_system(DWORD version, DWORD winFlags) {
  g_haveVersion = g_haveFlags = true;
  g_version = version;
  g_flags = winFlags;
}
void platform_report_true_system() { g_haveVersion = g_haveFlags = false; }

DWORD GetFreeSpace(UINT /*flags*/) {
  const std::uint64_t b = availableBytes();
  return b > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(b);
}

UINT GetFreeSystemResources(UINT /*flags*/) {
  const std::uint64_t total = totalBytes();
  if (total == 0) return 100;
  const std::uint64_t avail = availableBytes();
  if (avail >= total) return 100;
  // avail < total here; scale down first when avail * 100 would not fit.
  const std::uint64_t percent = avail <= UINT64_MAX / 100 ? avail * 100 / total
                                                          : avail / (total / 100);
  return static_cast<UINT>(percent > 100 ? 100 : percent);
}

int lstrlen(const char* s) {
  if (s == nullptr) return 0;
  const std::size_t n = std::strlen(s);
  return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}
