// The program's entry point as the system expects it: the platform's main()
// creates the Qt application and calls WinMain, which the system defines.
#pragma once

#include "platform/types.h"

// hInstance 1, hPrevInstance 0 (the first and only instance), an empty
// command line and SW_SHOWNORMAL. Its result is the program's exit code.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* cmdLine, int cmdShow);
