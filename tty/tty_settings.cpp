// Names of the settings file and its keys; the section is gszAppName.
#include "tty/tty.h"

const char gszIniFileName[] = "TLRX.INI";
const char gszIniPort[] = "Port";
const char gszIniButtons[] = "ShowButtons";
