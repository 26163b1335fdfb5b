// Pseudo-terminal, Windows directory and program start for the demo host.
#include "tools/demo_pty.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

// Sets up what the program needs in place of a real serial port: a raw pseudo-terminal pair, a
// directory whose INI file names the slave, and a process started with that directory. pty_open
// fills in the slave path, windir_create writes it to WIN.INI, and program_start passes the
// directory on in the environment. The pair must therefore exist before the directory, and the
// directory before the start. The Pty carries the master descriptor that pty_close and
// pty_slave_open work on.
extern char** environ;

namespace demo {

namespace {

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A failed open leaves the stream in its failed state, so the write does nothing and the result is
// false.
bool write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return static_cast<bool>(f);
}

std::string parent_dir(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool pty_open(Pty& pty, std::string& err) {
  pty.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty.master < 0) {
    err = errno_text("posix_openpt");
    return false;
  }
  const char* name = nullptr;
  // The slave must be granted and unlocked before it can be opened, so the order counts; the first
  // failure skips the rest and leaves its errno for the message.
  if (grantpt(pty.master) != 0 || unlockpt(pty.master) != 0 ||
      (name = ptsname(pty.master)) == nullptr) {
    err = errno_text("grantpt/unlockpt/ptsname");
    pty_close(pty);
    return false;
  }
  // ptsname may return static storage that a later call overwrites, so the path is copied.
  pty.slave = name;
  fcntl(pty.master, F_SETFD, FD_CLOEXEC);
  // Reading the flags first keeps those already set.
  fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);

  // The line settings live with the pair, so they stay while the slave is
  // closed; opening and closing it once puts the master into its hang-up
  // state until the program opens the port.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    err = errno_text("open slave");
    pty_close(pty);
    return false;
  }
  termios tio{};
  bool ok = tcgetattr(slave, &tio) == 0;
  if (ok) {
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tio.c_cflag |= CLOCAL | CREAD;
    ok = tcsetattr(slave, TCSANOW, &tio) == 0;
  }
  // The message is built before close, which may change errno.
  if (!ok) err = errno_text("raw mode on the slave");
  close(slave);
  if (!ok) pty_close(pty);
  return ok;
}

// Setting -1 makes a second call do nothing, so a descriptor number reused elsewhere is not closed
// by mistake.
void pty_close(Pty& pty) {
  if (pty.master >= 0) close(pty.master);
  pty.master = -1;
}

// The zero timeout makes this a snapshot. poll reports a hang-up without being asked for it, and
// waiting input does not affect the answer.
bool pty_slave_open(const Pty& pty) {
  pollfd p{pty.master, POLLIN, 0};
  if (poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

std::string windir_create(const std::string& slave, std::string& err) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = "/tmp";
  struct stat st{};
  if (runtime != nullptr && *runtime == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
      access(runtime, W_OK) == 0) {
    base = runtime;
  }
  std::string templ = base + "/tellurix-demo-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) {
    err = errno_text("mkdtemp");
    return std::string();
  }
  const std::string dir(buf.data());
  const std::string win_ini = "[ports]\nCOM" + std::to_string(kDemoPort) + "=" + slave + "\n";
  const std::string tlrx_ini =
      "[Brenmark Tellurix]\nPort=" + std::to_string(kDemoPort) + "\nShowButtons=1\n";
  if (!write_file(dir + "/WIN.INI", win_ini) || !write_file(dir + "/TLRX.INI", tlrx_ini)) {
    err = "cannot write the INI files in " + dir;
    // WIN.INI may already be written when TLRX.INI fails, so the directory is removed with its
    // contents.
    windir_remove(dir);
    return std::string();
  }
  return dir;
}

void windir_remove(const std::string& dir) {
  if (dir.empty()) return;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      unlink((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

std::string default_program() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "tty/tellurix";
  exe[n] = 0;
  // Installed: <prefix>/bin/tellurix-demo-host -> <prefix>/bin/tellurix.
  const std::string beside = parent_dir(exe) + "/tellurix";
  if (access(beside.c_str(), X_OK) == 0) return beside;
  // In the build tree: <build>/tools/demo-host -> <build>/tty/tellurix.
  return parent_dir(parent_dir(exe)) + "/tty/tellurix";
}

pid_t program_start(const std::string& program, const std::string& windir, std::string& err) {
  const std::string setting = "TLRX_WINDIR=" + windir;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TLRX_WINDIR=", 12) != 0) env.push_back(*e);
  }
  // The array holds pointers, not copies, so setting must live until posix_spawn returns.
  env.push_back(const_cast<char*>(setting.c_str()));
  env.push_back(nullptr);
  std::vector<char> path(program.begin(), program.end());
  path.push_back(0);
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.data(), nullptr, nullptr, argv, env.data());
  // posix_spawn returns the error number itself, so the message uses rc and not errno.
  if (rc != 0) {
    err = "cannot start " + program + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

}  // namespace demo
