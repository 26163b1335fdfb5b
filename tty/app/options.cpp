// The program's command line: the tables of our options and of Qt's, and
// the one loop that reads argv against them.
#include "tty/app/options.h"

#include <cstring>
#include <iterator>
#include <string_view>

// TLRX_VERSION comes from the project's version in the top CMakeLists.txt.
#ifndef TLRX_VERSION
#error "TLRX_VERSION must be defined by the build"
#endif

namespace tellurix_app {

// Printed on standard output for --help and on standard error after a bad argument. Nothing ties
// it to kOurOptions, so a change to that table needs the same change here.
const char kUsage[] =
    "Usage: tellurix [--port DEVICE] [--capture FILE] [--version] [--help] [Qt options]\n"
    "A remote display and control surface for a host device on a serial line.\n"
    "\n"
    "  --port DEVICE   use DEVICE (a path such as /dev/serial/by-id/..., or a\n"
    "                  serial device server as tcp:HOST:PORT or rfc2217:HOST:PORT)\n"
    "                  for the COM port in \"Port\" of TLRX.INI, for this run\n"
    "                  only; nothing is written to WIN.INI\n"
    "  --capture FILE  record every byte on the port, both ways, with the opens,\n"
    "                  closes and line errors, in FILE (see docs/capture.md)\n"
    "  --version       print the version and exit\n"
    "  --help          print this text and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -display DISPLAY, -style NAME, ...) are\n"
    "passed on to Qt.\n";

const char kVersionText[] = "tellurix " TLRX_VERSION "\n";

namespace {

enum class Ours { Port, Capture, Help, Version };

struct OurOption {
  const char* name;   // with its two dashes
  bool takesValue;
  Ours what;
};

// Names are compared whole, so an abbreviation such as "--cap" does not match. A new row also
// needs its enumerator and a case in the switch of ParseOptions.
constexpr OurOption kOurOptions[] = {
    {"--port", true, Ours::Port},
    {"--capture", true, Ours::Capture},
    {"--help", false, Ours::Help},
    {"--version", false, Ours::Version},
};

// A wrong takesValue breaks the parse: a value left unclaimed is read as the next argument and
// ends as an unknown one.
struct QtOption {
  const char* name;   // without dashes; Qt takes "-name" and "--name"
  bool takesValue;
};

// Qt's documented options of QGuiApplication and QApplication (and those
// the X11 platform reads).
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"display", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"name", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"testability", false},
};

// The option name without its one or two leading dashes, or "" when the
// argument is not an option.
std::string_view dashesOff(std::string_view arg) {
  // A lone "-" is no option. "--" passes this test but loses both dashes, so it comes back empty
  // too.
  if (arg.size() < 2 || arg[0] != '-') return {};
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  return arg;
}

// The whole argument is compared, so "-style" and "--style" are found but "-style=fusion" is not.
const QtOption* findQt(std::string_view arg) {
  const std::string_view name = dashesOff(arg);
  if (name.empty()) return nullptr;
  for (const QtOption& o : kQtOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

bool usableValue(const char* v) { return v != nullptr && v[0] != '\0' && v[0] != '-'; }

}   // namespace

Options ParseOptions(int argc, char** argv) {
  Options opt;
  if (argc > 0 && argv != nullptr) opt.qtArgs.push_back(argv[0]);
  // Every argument is read, so that a mistake anywhere is found: --help or
  // --version asked for before it does not hide it.
  Action asked = Action::Run;
  bool failed = false;
  auto fail = [&opt, &failed](const std::string& why) {
    if (!failed) opt.error = why;
    failed = true;
  };
  bool given[std::size(kOurOptions)] = {};
  for (int i = 1; i < argc && !failed; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);

    const OurOption* ours = nullptr;
    for (const OurOption& o : kOurOptions) {
      if (name == o.name) ours = &o;
    }
    if (ours != nullptr) {
      std::string value;
      if (ours->takesValue) {
        const char* v = nullptr;
        if (eq != std::string_view::npos) {
          v = argv[i] + eq + 1;
        } else if (i + 1 < argc) {
          v = argv[i + 1];
          if (usableValue(v)) ++i;
        }
        if (!usableValue(v)) {
          fail(std::string(ours->name) + " needs a value");
          break;
        }
        value = v;
        // A second device or capture file is refused rather than one of
        // the two chosen silently.
        bool& seen = given[ours - kOurOptions];
        if (seen) {
          fail(std::string(ours->name) + " is given twice: give it once");
          break;
        }
        seen = true;
      } else if (eq != std::string_view::npos) {
        fail(std::string(ours->name) + " takes no value");
        break;
      }
      switch (ours->what) {
        case Ours::Port: opt.port = value; break;
        case Ours::Capture: opt.capture = value; break;
        case Ours::Help:
          if (asked == Action::Run) asked = Action::Help;
          break;
        case Ours::Version:
          if (asked == Action::Run) asked = Action::Version;
          break;
      }
      continue;
    }

    if (const QtOption* qt = findQt(arg)) {
      opt.qtArgs.push_back(argv[i]);
      if (qt->takesValue) {
        if (i + 1 >= argc) {
          fail(std::string(arg) + " needs a value");
          break;
        }
        opt.qtArgs.push_back(argv[++i]);
      }
      continue;
    }
    if (arg.starts_with("-qmljsdebugger=") || arg.starts_with("--qmljsdebugger=")) {
      opt.qtArgs.push_back(argv[i]);
      continue;
    }
    fail("unknown argument " + std::string(arg));
  }
  opt.action = failed ? Action::BadArguments : asked;
  opt.qtArgs.push_back(nullptr);
  return opt;
}

int ExitStatusOf(Action action) {
  return action == Action::BadArguments ? kExitBadArguments : kExitInformation;
}

}   // namespace tellurix_app
