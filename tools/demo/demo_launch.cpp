// The Windows directory and the program start of the demo host.
#include "tools/demo/demo_launch.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

// Prepares a temporary directory of INI files and runs a child process that finds it through an
// environment variable. The path from windir_create goes to program_start, and the pid from there
// to program_stop; windir_remove belongs after that, once the child no longer uses the files.
// Nothing is kept between calls, so the caller holds both path and pid.
extern char** environ;

namespace demo {

namespace {

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return static_cast<bool>(f);
}

std::string parentDir(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A slash at index 0 would give an empty substring, so "/tellurix" yields "/" instead.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}   // namespace

std::string windir_create(const std::string& slave, std::string& err) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = "/tmp";
  struct stat st {};
  if (runtime != nullptr && *runtime == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
      access(runtime, W_OK) == 0) {
    base = runtime;
  }
  std::string templ = base + "/tellurix-demo-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated buffer.
  buf.push_back(0);
  if (mkdtemp(buf.data()) == nullptr) {
    err = errnoText("mkdtemp");
    return std::string();
  }
  const std::string dir(buf.data());
  const std::string win_ini = "[ports]\nCOM" + std::to_string(kDemoPort) + "=" + slave + "\n";
  const std::string tlrx_ini = "[Brenmark Tellurix]\nPort=" + std::to_string(kDemoPort) +
                               "\nShowButtons=1\n";
  if (!writeFile(dir + "/WIN.INI", win_ini) || !writeFile(dir + "/TLRX.INI", tlrx_ini)) {
    err = "cannot write the INI files in " + dir;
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
  // rmdir succeeds only on an empty directory, hence the unlinking first.
  rmdir(dir.c_str());
}

std::string default_program() {
  char exe[PATH_MAX];
  // readlink adds no terminator, so one byte of exe stays free for it.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "tty/tellurix";
  exe[n] = 0;
  // Installed: <prefix>/bin/tellurix-demo-host -> <prefix>/bin/tellurix.
  const std::string beside = parentDir(exe) + "/tellurix";
  if (access(beside.c_str(), X_OK) == 0) return beside;
  // In the build tree: <build>/tools/demo/demo-host -> <build>/tty/tellurix.
  return parentDir(parentDir(parentDir(exe))) + "/tty/tellurix";
}

pid_t program_start(const std::string& program, const std::string& windir, std::string& err) {
  const std::string setting = "TLRX_WINDIR=" + windir;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited setting is dropped, so the child sees just the one appended below; 12 is the
    // length of "TLRX_WINDIR=".
    if (std::strncmp(*e, "TLRX_WINDIR=", 12) != 0) env.push_back(*e);
  }
  // The array borrows this string and the environ entries, so setting must live until posix_spawn
  // returns.
  env.push_back(const_cast<char*>(setting.c_str()));
  env.push_back(nullptr);
  std::vector<char> path(program.begin(), program.end());
  path.push_back(0);
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.data(), nullptr, nullptr, argv, env.data());
  if (rc != 0) {
    // posix_spawn returns its error code, so the text comes from rc and not from errno.
    err = "cannot start " + program + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

void program_stop(pid_t child) {
  constexpr int kGraceSteps = 60;   // 3 seconds in 50 ms steps
  if (child <= 0) return;
  int status = 0;
  if (waitpid(child, &status, WNOHANG) == child) return;
  kill(child, SIGTERM);
  for (int i = 0; i < kGraceSteps; ++i) {
    if (waitpid(child, &status, WNOHANG) == child) return;
    usleep(50 * 1000);
  }
  kill(child, SIGKILL);
  // This wait may block, but SIGKILL cannot be caught, and reaping the child leaves no zombie.
  waitpid(child, &status, 0);
}

}   // namespace demo
