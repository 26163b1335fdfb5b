// The main window and the paint context, for code that is handed neither.
#include "tty/tty.h"

HWND myWindow = 0;
HDC myDC = 0;
