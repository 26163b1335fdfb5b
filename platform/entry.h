// The program's entry as the system expects it. The system defines WinMain;
// the program's own main() reads the options that are ours, then hands over
// to PlatformRun, which creates the Qt application and calls WinMain.
#pragma once

#include "platform/types.h"

// hInstance 1, hPrevInstance 0 (the first and only instance), an empty
// command line and SW_SHOWNORMAL. Its result is the program's exit code.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* cmdLine, int cmdShow);

using WinMainProc = int (*)(HINSTANCE, HINSTANCE, const char*, int);

// Creates the Qt application from argc and argv, which hold the program's
// name and Qt's own options only (-platform, -display, ...; Qt takes them
// out), then calls winMain with hInstance 1, hPrevInstance 0, an empty
// command line and SW_SHOWNORMAL, and returns its result. argc and argv
// must outlive the call (Qt keeps them). The entry is passed in, so that
// the program's main() names WinMain itself and the linker finds it.
int PlatformRun(int& argc, char** argv, WinMainProc winMain);

// For a command-line tool that holds no serial port (the render tool),
// called from its winMain: SIGTERM, SIGINT and SIGHUP end the process at
// once, by their default, whatever it waits in (an open() of a FIFO that
// nothing writes, a full pipe), instead of the program's clean end, which
// waits for the event loop. A signal ignored by whoever started the tool
// stays ignored.
void PlatformEndAtOnceOnSignals();
