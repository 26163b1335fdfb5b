// The program's surroundings for the demo host: a private Windows directory
// that maps COM2 to the slave of the host's pseudo-terminal pair
// (tools/testbed/pty_pair.h), and the program started with that directory.
#pragma once

#include <sys/types.h>

#include <string>

namespace demo {

inline constexpr int kDemoPort = 2;   // the program's default port, COM2

// A fresh directory under $XDG_RUNTIME_DIR (or /tmp) holding WIN.INI, which
// maps COM2 to the slave, and TLRX.INI, which selects port 2 and shows the
// panel. "" (with a message in err) on failure.
std::string windir_create(const std::string& slave, std::string& err);
// Removes the directory and every file in it.
void windir_remove(const std::string& dir);

// The program beside this executable when installed (<bin>/tellurix), else
// the one of the same build tree (<build>/tty/tellurix).
std::string default_program();
// Starts program with TLRX_WINDIR=windir added to the environment; the
// child's pid, or -1 (with a message in err).
pid_t program_start(const std::string& program, const std::string& windir, std::string& err);
// Asks the program to end (SIGTERM), makes it after 3 s (SIGKILL), and
// always reaps it. Nothing for a pid <= 0.
void program_stop(pid_t child);

}   // namespace demo
