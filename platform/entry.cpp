// The program's main(): the Qt application, then the system's WinMain.
#include <QApplication>

#include "platform/entry.h"
#include "platform/startup.h"

namespace {
constexpr HINSTANCE kInstance = 1;
constexpr HINSTANCE kNoPreviousInstance = 0;
}  // namespace

int main(int argc, char** argv) {
  platform_expect_display();
  QApplication app(argc, argv);
  platform_display_opened();
  platform_end_on_signals();
  // Windows close only through DestroyWindow; WinMain decides when to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return WinMain(kInstance, kNoPreviousInstance, "", SW_SHOWNORMAL);
}
