// The platform's clock: milliseconds since it was first read, the time a
// message carries (MSG::time) and GetTickCount's count.
#pragma once

#include "platform/types.h"

DWORD platform_time();
