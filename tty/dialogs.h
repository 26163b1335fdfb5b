// The menu's two dialogs: Select Port... (command 259) and About (command
// 260). Until the dialogs are built these are placeholders
// (dialogs_stub.cpp) that do nothing.
#pragma once

#include "platform/types.h"

// Closes the port, runs the Port Settings dialog, opens the port again.
BOOL SelectPortCommand(HWND hWnd);
// Shows the About box.
BOOL AboutCommand(HWND hWnd);
