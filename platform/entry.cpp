// The program's main(): the Qt application, then the system's WinMain.
#include <QApplication>

#include "platform/entry.h"

namespace {
constexpr HINSTANCE kInstance = 1;
constexpr HINSTANCE kNoPreviousInstance = 0;
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Windows close only through DestroyWindow; WinMain decides when to end.
  QApplication::setQuitOnLastWindowClosed(false);
  return WinMain(kInstance, kNoPreviousInstance, "", SW_SHOWNORMAL);
}
