// Icons as image files, for the desktop: an icon from LoadIcon written as a
// PNG at a larger size, every icon pixel a square block of whole pixels, so
// the desktop's icon is the window's icon with nothing blurred or invented.
#pragma once

#include <string>

#include "platform/types.h"

// The largest side an exported icon may have.
inline constexpr int kMaxExportedIconSide = 1024;

// Writes the icon as a `side` x `side` PNG at `path`. Fails, with the reason
// in `error`, when the icon is not loaded, when `side` is not a whole
// multiple of the icon's own side or is above kMaxExportedIconSide, or when
// the file cannot be written.
bool SaveIconPng(HICON icon, int side, const char* path, std::string* error);
