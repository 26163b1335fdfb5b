// Whole runs of demo-host on a real pseudo-terminal: with no program,
// reading its slave from the test, and with a stand-in program it starts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "line_check.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kWaitMs = 15000;

struct HostRun {
  pid_t pid = -1;
  int out = -1;       // the host's stdout
  std::string text;   // what it has printed so far
};

HostRun StartHost(const std::vector<std::string>& args, const char* fake_mode) {
  HostRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> all = {DEMO_HOST_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "DEMO_FAKE_MODE=", 15) != 0) env_strings.emplace_back(*e);
  }
  if (fake_mode != nullptr) env_strings.push_back(std::string("DEMO_FAKE_MODE=") + fake_mode);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn(&run.pid, DEMO_HOST_PATH, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  run.out = fds[0];
  return run;
}

// Reads the host's stdout until it holds `wanted` or the output ends.
bool WaitOutput(HostRun& run, const std::string& wanted) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (run.text.find(wanted) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    pollfd p{run.out, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const ssize_t n = read(run.out, buf, sizeof buf);
    if (n <= 0) return false;
    run.text.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

std::string ValueAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + key.size();
  return text.substr(start, text.find_first_of(" \n", start) - start);
}

// The host's exit status; -1 when it does not end in time (it is then killed).
int Finish(HostRun& run) {
  WaitOutput(run, "\x01never");   // drain until the host closes its stdout
  int status = 0;
  for (int i = 0; i < kWaitMs / 50; ++i) {
    if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
      close(run.out);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    usleep(50 * 1000);
  }
  kill(run.pid, SIGKILL);
  waitpid(run.pid, &status, 0);
  close(run.out);
  return -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Opens the slave that a --no-launch host offers, raw; -1 on failure.
int OpenOfferedSlave(HostRun& run) {
  if (!WaitOutput(run, "start the program with")) return -1;
  const std::string slave = ValueAfter(run.text, "serial port: ");
  return slave.empty() ? -1 : open(slave.c_str(), O_RDWR | O_NOCTTY);
}

// Reads the slave until `done` says it has enough or nothing comes for the
// wait; returns what came.
template <typename Done>
std::string ReadSlave(int fd, Done done) {
  std::string got;
  while (!done(got)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) <= 0) break;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

constexpr const char* kClear = "$30 $34 \r";

TEST(DemoHostRun, WithoutTheProgramTheSlaveGetsThePictureFromAClear) {
  HostRun run = StartHost({"--no-launch", "--seconds", "2"}, nullptr);
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(WaitOutput(run, "start the program with"));
  const std::string slave = ValueAfter(run.text, "serial port: ");
  const std::string windir = ValueAfter(run.text, "TLRX_WINDIR=");
  ASSERT_FALSE(slave.empty());
  ASSERT_FALSE(windir.empty());
  EXPECT_EQ(ReadFile(windir + "/WIN.INI"), "[ports]\nCOM2=" + slave + "\n");
  EXPECT_EQ(ReadFile(windir + "/TLRX.INI"), "[Brenmark Tellurix]\nPort=2\nShowButtons=1\n");

  const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << slave;
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);   // raw
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B38400));
  std::string first;
  while (first.empty() || first.back() != '\r') {
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, kWaitMs), 0) << "no line from the host";
    char c = 0;
    ASSERT_EQ(read(fd, &c, 1), 1);
    first.push_back(c);
  }
  EXPECT_EQ(first, "$30 $34 \r");
  close(fd);   // the host sees the port closed and carries on
  EXPECT_EQ(Finish(run), 0);
  EXPECT_FALSE(Exists(windir)) << windir;
}

// Kept full and unpaced, the line carries the picture and its updates back
// to back: the host's clock alone would send the picture again only after
// some ten seconds each time (the updates come four a second), so the test's
// wait is not enough for three pictures without --fill. Every line is
// well-formed, and each picture starts on a line of its own.
TEST(DemoHostRun, FillKeepsTheLineFullOfWellFormedLines) {
  HostRun run = StartHost({"--no-launch", "--fill", "--rate", "0", "--seconds", "30"}, nullptr);
  ASSERT_GT(run.pid, 0);
  const int fd = OpenOfferedSlave(run);
  ASSERT_GE(fd, 0);
  const std::string got = ReadSlave(
      fd, [](const std::string& g) { return CountOf(g, kClear) >= 3 && g.back() == '\r'; });
  close(fd);
  kill(run.pid, SIGTERM);
  EXPECT_EQ(Finish(run), 0);
  ASSERT_GE(CountOf(got, kClear), 3) << got.size() << " bytes";
  const std::vector<std::string> lines = split_lines(got);
  EXPECT_EQ(lines.front(), kClear);
  for (const std::string& l : lines) {
    ASSERT_EQ(check_line(l).problem, "") << l;
  }
}

// At --rate N the host never lets out more than N bytes a second and one
// burst: the pacing starts after the slave is opened, so the bytes that came
// by any moment since the open stay within that. (A bound that only a host
// sending too fast can break; a slow machine only sends less.)
TEST(DemoHostRun, RateBoundsWhatTheLineCarries) {
  constexpr double kRate = 2000, kBurst = 64;
  constexpr auto kReadFor = std::chrono::milliseconds(1500);
  HostRun run = StartHost({"--no-launch", "--fill", "--rate", "2000", "--seconds", "30"}, nullptr);
  ASSERT_GT(run.pid, 0);
  const int fd = OpenOfferedSlave(run);
  ASSERT_GE(fd, 0);
  const auto opened = std::chrono::steady_clock::now();
  double worst = 0;   // the most bytes beyond the rate seen at any read
  const std::string got = ReadSlave(fd, [&](const std::string& g) {
    const auto now = std::chrono::steady_clock::now();
    const double secs = std::chrono::duration<double>(now - opened).count();
    worst = std::max(worst, static_cast<double>(g.size()) - kRate * secs);
    return now - opened >= kReadFor;
  });
  close(fd);
  kill(run.pid, SIGTERM);
  EXPECT_EQ(Finish(run), 0);
  EXPECT_EQ(got.rfind(kClear, 0), 0u) << "the picture starts with a clear";
  EXPECT_LE(worst, kBurst);
}

struct ProgramCase {
  const char* mode;
  int exit_code;   // demo-host's, which is the program's
  std::vector<const char*> printed;
};

TEST(DemoHostRun, StartsTheProgramAnswersItAndEndsWithIt) {
  const ProgramCase cases[] = {
      {"answer", 0, {"switch 61 pressed\n", "switch 61 released\n", "key 65\n"}},
      {"reopen", 0, {}},
      {"exit7", 7, {}},
  };
  for (const ProgramCase& c : cases) {
    HostRun run = StartHost({"--program", DEMO_FAKE_PROGRAM_PATH, "--fast", "--seconds", "30"},
                            c.mode);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(WaitOutput(run, "TLRX_WINDIR=")) << c.mode;
    for (const char* p : c.printed) EXPECT_TRUE(WaitOutput(run, p)) << c.mode << ": " << p;
    EXPECT_EQ(Finish(run), c.exit_code) << c.mode << "\n" << run.text;
    const std::string windir = ValueAfter(run.text, "TLRX_WINDIR=");
    EXPECT_FALSE(windir.empty() || Exists(windir)) << c.mode;
  }
}

struct ArgsCase {
  std::vector<std::string> args;
  int exit_code;
  const char* printed;
};

TEST(DemoHostRun, HelpAndBadArguments) {
  const ArgsCase cases[] = {
      {{"--help"}, 0, "--no-launch"},
      {{"--help"}, 0, "Usage: demo-host [--program PATH]"},
      // --speed paces a replay only, and a factor that small would make
      // the capture's times overflow.
      {{"--no-launch", "--seconds", "1", "--speed", "4"}, 2, ""},
      {{"--replay", "/nonexistent/s.cap", "--speed", "1e-300"}, 2, ""},
      {{"--replay", "/nonexistent/s.cap", "--speed", "0.0009"}, 2, ""},
      {{"--replay", "/nonexistent/s.cap", "--speed", "0"}, 2, ""},
      {{"--replay", "/nonexistent/s.cap", "--speed", "1000001"}, 2, ""},
      {{"--replay", "/nonexistent/s.cap", "--speed", "0.001"}, 1, ""},
      {{"--replay", "/nonexistent/s.cap", "--speed", "1000000"}, 1, ""},
      {{"--seconds", "soon"}, 2, ""},
      {{"--rate", "fast"}, 2, ""},
      {{"--rate", "-1"}, 2, ""},
      {{"--rate", "3840x"}, 2, ""},
      {{"--rate", "99999999999999999999"}, 2, ""},
      {{"--rate"}, 2, ""},
      {{"--frobnicate"}, 2, ""},
      {{"--program", "/nonexistent/tellurix"}, 1, ""},
  };
  for (const ArgsCase& c : cases) {
    HostRun run = StartHost(c.args, nullptr);
    ASSERT_GT(run.pid, 0);
    EXPECT_EQ(Finish(run), c.exit_code) << c.args[0];
    EXPECT_NE(run.text.find(c.printed), std::string::npos) << c.args[0];
    EXPECT_EQ(run.text.find("TLRX_WINDIR="), std::string::npos) << c.args[0];
  }
}

TEST(DemoHostRun, AtTheEndItStopsTheProgramItStarted) {
  HostRun run = StartHost({"--program", DEMO_FAKE_PROGRAM_PATH, "--seconds", "1"}, "linger");
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(WaitOutput(run, "fake windir "));
  EXPECT_EQ(Finish(run), 0);
  const std::string windir = ValueAfter(run.text, "fake windir ");
  EXPECT_FALSE(windir.empty() || Exists(windir));
}

}   // namespace
