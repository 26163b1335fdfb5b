// The demo host's side of the serial line and the program's surroundings:
// a pseudo-terminal pair whose slave stands in for the serial port, a
// private Windows directory that maps COM2 to that slave, and the program
// started with that directory.
#pragma once

#include <sys/types.h>

#include <string>

namespace demo {

inline constexpr int kDemoPort = 2;   // the program's default port, COM2

struct Pty {
  int master;           // non-blocking, close-on-exec; -1 when none
  std::string slave;    // path of the slave, e.g. /dev/pts/3
};

// Opens a pair and sets the slave to raw mode at 38400 baud. The slave is
// opened and closed once, so the master reports a hang-up until the program
// opens it. false (with a message in err) on failure.
bool pty_open(Pty& pty, std::string& err);
void pty_close(Pty& pty);
// True while some process holds the slave open.
bool pty_slave_open(const Pty& pty);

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

}  // namespace demo
