// icon-export: writes the program's window icon (icon 400) as PNG files for
// the desktop's icon theme, at the sizes asked for, each a whole multiple of
// the icon's 32 pixels. Run by the build; not installed.
//   icon-export SIZE FILE [SIZE FILE]...
// Exit status 0 when every file was written, 2 on bad arguments, 1 when an
// icon could not be made or written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/icon_export.h"
#include "platform/menus.h"
#include "resources/resource_ids.h"

namespace {

constexpr int kBadArguments = 2;
constexpr int kFailed = 1;

// A decimal side in 1..kMaxExportedIconSide, or 0.
int sideOf(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v <= 0 || v > kMaxExportedIconSide) return 0;
  return static_cast<int>(v);
}

}   // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: icon-export SIZE FILE [SIZE FILE]...\n");
    return kBadArguments;
  }
  RegisterTellurixResources();
  const HICON icon = LoadIcon(1, MAKEINTRESOURCE(IDI_TTYICON));
  for (int i = 1; i + 1 < argc; i += 2) {
    const int side = sideOf(argv[i]);
    if (side == 0) {
      std::fprintf(stderr, "icon-export: %s is no size in pixels (1 to %d)\n", argv[i],
                   kMaxExportedIconSide);
      return kBadArguments;
    }
    std::string error;
    if (!SaveIconPng(icon, side, argv[i + 1], &error)) {
      std::fprintf(stderr, "icon-export: %s: %s\n", argv[i + 1], error.c_str());
      return kFailed;
    }
  }
  return 0;
}
