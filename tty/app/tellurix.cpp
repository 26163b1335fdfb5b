// The program tellurix. Its main() reads the options that are ours before
// the Qt application exists (so --help and --version need no display),
// sets up what they ask of the platform, and hands over to the platform's
// entry, which makes the Qt application from Qt's own options and calls
// WinMain (tty/winmain.cpp) with an empty command line.
#include <cstdio>

#include "platform/capture.h"
#include "platform/desktop_entry.h"
#include "platform/entry.h"
#include "platform/escaped.h"
#include "platform/kernel.h"
#include "platform/port_override.h"
#include "tty/app/extras.h"
#include "tty/app/options.h"
#include "tty/tty.h"

namespace {

// --port: the device stands in for the port that "Port" names, read as
// start-up will read it.
void usePort(const std::string& device) {
  const int port = static_cast<BYTE>(
      GetPrivateProfileInt(gszAppName, gszIniPort, TTY_DEFAULT_PORT, gszIniFileName));
  if (!SetPortDeviceForRun(port, device)) {
    std::fprintf(stderr, "tellurix: --port: the \"Port\" setting %d names no COM port\n", port);
  }
}

}   // namespace

int main(int argc, char** argv) {
  using namespace tellurix_app;
  Options opt = ParseOptions(argc, argv);
  switch (opt.action) {
    case Action::Help: std::fputs(kUsage, stdout); return ExitStatusOf(opt.action);
    case Action::Version: std::fputs(kVersionText, stdout); return ExitStatusOf(opt.action);
    case Action::BadArguments:
      std::fprintf(stderr, "tellurix: %s\n%s", platform_escaped(opt.error).c_str(), kUsage);
      return ExitStatusOf(opt.action);
    case Action::Run: break;
  }
  if (!opt.port.empty()) usePort(opt.port);
  // A capture that cannot be written has said so; the program runs without.
  if (!opt.capture.empty()) CaptureStart(opt.capture);
  SetUpProgramExtras();
  SetDesktopEntryName(TLRX_APP_ID);   // Wayland finds the installed entry by it

  int qtArgc = static_cast<int>(opt.qtArgs.size()) - 1;   // the last is the null pointer
  const int status = PlatformRun(qtArgc, opt.qtArgs.data(), WinMain);
  CaptureStop();
  return status;
}
