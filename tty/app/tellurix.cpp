// The program tellurix: its main() hands over to the platform's entry,
// which creates the Qt application and calls WinMain (tty/winmain.cpp)
// with an empty command line.
#include "platform/entry.h"

int main(int argc, char** argv) { return PlatformRun(argc, argv, WinMain); }
