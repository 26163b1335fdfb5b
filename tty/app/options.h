// The program's command line: our own options, read before the Qt
// application exists, and Qt's own options, which are passed through to it.
//
//   tellurix [--port DEVICE] [--capture FILE] [--version] [--help] [Qt options]
//
// Our options take their value as the next argument or after "=" (--port=
// /dev/ttyUSB0); a value may not be empty or start with "-", so a missing
// value is never confused with the next option, and each is given at most
// once. Qt's options are those of kQtOptions, with one dash or two as Qt
// accepts them; their values go with them. Anything else is an unknown argument: the program prints its usage
// on standard error and exits with kExitBadArguments before any window.
#pragma once

#include <string>
#include <vector>

namespace tellurix_app {

inline constexpr int kExitInformation = 0;    // --help, --version
inline constexpr int kExitBadArguments = 2;   // unknown option, missing value

enum class Action {
  Run,            // start the program
  Help,           // print kUsage on standard output, exit 0
  Version,        // print the version on standard output, exit 0
  BadArguments,   // print `error` and kUsage on standard error, exit 2
};

struct Options {
  Action action = Action::Run;
  std::string port;      // --port DEVICE; empty: the [ports] mapping stands
  std::string capture;   // --capture FILE; empty: nothing is captured
  // argv[0], then Qt's options and their values in their order, then a
  // null pointer: what the Qt application is made from.
  std::vector<char*> qtArgs;
  std::string error;   // what is wrong, when action is kBadArguments
};

// Reads argv[1..argc-1]. Any mistake (an unknown argument, a missing
// value, --port or --capture given twice) is BadArguments wherever it
// stands; otherwise the first --help or --version is the action.
Options ParseOptions(int argc, char** argv);

// The exit status of an action that ends the program at once.
int ExitStatusOf(Action action);

extern const char kUsage[];
extern const char kVersionText[];   // "tellurix VERSION\n"

}   // namespace tellurix_app
