// Temporary until the accessible names land.
#include "platform/windows.h"
BOOL SetAccessibleName(HWND hWnd, const char*) { return IsWindow(hWnd); }
