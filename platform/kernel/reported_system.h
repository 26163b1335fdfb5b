// GetVersion and GetWinFlags standing for another system: the program's
// checks of the version and mode it runs on are tried on the old systems'
// answers.
#pragma once

#include "platform/types.h"

// GetVersion and GetWinFlags report these until platform_report_true_system.
void platform_report_system(DWORD version, DWORD winFlags);
void platform_report_true_system();
