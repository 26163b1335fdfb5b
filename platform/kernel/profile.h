// What the profile code offers the rest of the platform.
#pragma once

#include <string>

// The path of a profile file of the Windows directory (for messages).
std::string platform_profile_path(const char* fileName);
