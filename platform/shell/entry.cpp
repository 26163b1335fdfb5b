// The Qt application around the system's WinMain.
#include <QApplication>

#include "platform/entry.h"
#include "platform/shell/startup.h"

namespace {
constexpr HINSTANCE kInstance = 1;
constexpr HINSTANCE kNoPreviousInstance = 0;
constexpr char kNoCommandLine[] = "";   // the system does not read its command line
}   // namespace

int PlatformRun(int& argc, char** argv, WinMainProc winMain) {
  platform_expect_display();
  QApplication app(argc, argv);
  platform_display_opened();
  platform_end_on_signals();
  // Windows close only through DestroyWindow; WinMain decides when to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return winMain(kInstance, kNoPreviousInstance, kNoCommandLine, SW_SHOWNORMAL);
}
