// Arbitrary INI files through the profile reader and writer, as the program
// meets them: TLRX.INI's "Port" and "ShowButtons", WIN.INI's [ports], the
// lists of sections and keys, and a write followed by a read back.
//
// Invariants: nothing reads or writes outside a buffer (the sanitizers);
// every string comes back NUL-terminated within its buffer and no longer
// than the call says; a list ends in two NULs; a value that was written is
// read back as written, and the rest of the file is kept.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel.h"

namespace {

constexpr char kFile[] = "TLRX.INI";
constexpr char kSection[] = "Brenmark Tellurix";
constexpr int kSmall = 8;   // a buffer the values often do not fit
constexpr int kLarge = 4096;

std::string g_dir;
std::string g_path;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_profile: %s\n", what);
    std::abort();
  }
}

void removeDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

// The files live in memory where the system offers it: the writer syncs
// each file it writes, which on a disk costs most of a run's time. The
// folder goes at exit.
void startOnce() {
  char shm[] = "/dev/shm/tlrx-fuzz-ini-XXXXXX";
  char tmp[] = "/tmp/tlrx-fuzz-ini-XXXXXX";
  char* dir = mkdtemp(shm);
  if (dir == nullptr) dir = mkdtemp(tmp);
  check(dir != nullptr, "no temporary directory");
  g_dir = dir;
  std::atexit(removeDir);
  setenv("TLRX_WINDIR", dir, 1);
  g_path = g_dir + "/" + kFile;
}

// A string the call returned: NUL-terminated at `length`, inside the buffer.
void checkString(const char* buf, int size, int length) {
  check(length >= 0 && length < size, "length outside the buffer");
  check(buf[length] == '\0', "not terminated where the length says");
  check(std::strlen(buf) == static_cast<std::size_t>(length), "a NUL inside the value");
}

// A list: names each ended by a NUL (the count includes those), then the
// list's own NUL; an empty list is that NUL alone, and no name is empty. A
// list cut to fit gives size - 2 and still ends in two NULs.
void checkList(const char* buf, int size, int length) {
  check(length >= 0 && length <= size - 1, "list length outside the buffer");
  check(buf[length] == '\0', "list not ended by a NUL of its own");
  if (length == size - 2 && buf[length + 1] == '\0') return;   // cut, or just fits
  check(length == 0 || buf[length - 1] == '\0', "last name not ended by a NUL");
  for (int i = 0; i + 1 < length; ++i) check(buf[i] != '\0' || buf[i + 1] != '\0', "an empty name");
  check(buf[0] != '\0' || length == 0, "an empty first name");
}

void readEverything() {
  GetPrivateProfileInt(kSection, "Port", 2, kFile);
  GetPrivateProfileInt(kSection, "ShowButtons", 1, kFile);
  GetPrivateProfileInt("ports", "COM2", 0, "WIN.INI");
  for (int size : {1, 2, kSmall, kLarge}) {
    char buf[kLarge];
    std::memset(buf, 0x7F, sizeof buf);
    checkString(buf, size, GetPrivateProfileString(kSection, "Port", "dflt", buf, size, kFile));
    if (size >= 2) {
      checkList(buf, size, GetPrivateProfileString(nullptr, nullptr, "", buf, size, kFile));
      checkList(buf, size, GetPrivateProfileString(kSection, nullptr, "", buf, size, kFile));
    }
  }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (g_path.empty()) startOnce();
  {
    std::ofstream f(g_path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The same file under WIN.INI's name too, for the port table.
  {
    std::ofstream f(g_path.substr(0, g_path.size() - std::strlen(kFile)) + "WIN.INI",
                    std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  readEverything();

  // The program's own write: the port number, then read back.
  if (WritePrivateProfileString(kSection, "Port", "7", kFile)) {
    check(GetPrivateProfileInt(kSection, "Port", 2, kFile) == 7, "the written port reads back");
    char buf[kSmall];
    check(GetPrivateProfileString(kSection, "Port", "", buf, sizeof buf, kFile) == 1 &&
              std::strcmp(buf, "7") == 0,
          "the written value reads back as written");
    readEverything();
  }
  return 0;
}
