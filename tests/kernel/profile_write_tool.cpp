// One setting written through WritePrivateProfileString, as a command, so
// that a shell test can run it as a user for whom file modes count:
//
//   profile-write-tool SECTION KEY VALUE FILE
//
// TLRX_WINDIR names the folder. Exit 0 when written, 1 when not (the
// reason is on standard error, as the program says it), 2 on bad arguments.
#include <cstdio>

#include "platform/kernel.h"

int main(int argc, char** argv) {
  constexpr int kArguments = 5;
  if (argc != kArguments) {
    std::fputs("usage: profile-write-tool SECTION KEY VALUE FILE\n", stderr);
    return 2;
  }
  return WritePrivateProfileString(argv[1], argv[2], argv[3], argv[4]) ? 0 : 1;
}
