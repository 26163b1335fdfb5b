// The program itself, as a user starts and ends it: without a display it
// says so in one line and exits with status 1; on SIGTERM, SIGINT and
// SIGHUP it ends at once, with the serial device's termios settings put
// back as they were before it opened the device; on SIGQUIT it puts them
// back too and ends by the signal's default (its core dump). A capture
// into a FIFO that nothing reads costs one line, not the start-up; one
// that is read gets the session.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kWaitMs = 20000;   // generous: only a guard against hanging
constexpr int kPollMs = 20;

// The program with its environment changed by `set` ("" values unset),
// its standard error going to a pipe.
struct ProgramRun {
  pid_t pid = -1;
  int err = -1;
  std::string stderrText;

  bool Start(const std::map<std::string, std::string>& set,
             const std::vector<std::string>& args = {}) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (set.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
    }
    for (const auto& [key, value] : set) {
      if (!value.empty()) env.push_back(key + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = TELLURIX_PATH;
    std::vector<std::string> words = args;
    std::vector<char*> argv{path.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDERR_FILENO);
    const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    err = fds[0];
    return rc == 0;
  }

  // Waits for the end; false (and the program killed) when it does not end.
  bool Wait(int* status) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      Drain();
      const pid_t got = waitpid(pid, status, WNOHANG);
      if (got == pid) {
        Drain();
        pid = -1;
        return true;
      }
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, status, 0);
        pid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  }

  void Drain() {
    pollfd p{err, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
      char buf[512];
      const ssize_t n = read(err, buf, sizeof buf);
      if (n <= 0) break;
      stderrText.append(buf, static_cast<std::size_t>(n));
    }
  }

  ~ProgramRun() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
    }
    if (err >= 0) close(err);
  }
};

// ---------------------------------------------------------------------------
// No display
// ---------------------------------------------------------------------------
struct DisplayCase {
  const char* what;
  const char* display;   // "" for none
  const char* named;     // how the line names it
};

TEST(NoDisplay, OneLineAndStatusOne) {
  const DisplayCase cases[] = {
      {"DISPLAY not set", "", "(DISPLAY is not set)"},
      {"a display that does not exist", ":7359", "\":7359\""},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run;
    ASSERT_TRUE(run.Start({{"DISPLAY", c.display},
                           {"QT_QPA_PLATFORM", ""},
                           {"WAYLAND_DISPLAY", ""},
                           {"XDG_SESSION_TYPE", ""}}));
    int status = 0;
    ASSERT_TRUE(run.Wait(&status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(run.stderrText, std::string("tellurix: cannot open the display ") + c.named +
                                  "; run it in a desktop session, or under xvfb-run\n");
  }
}

// A platform plugin that does not exist is named as such, with the ones
// there are, even though the display itself works.
TEST(NoDisplay, AnUnknownPlatformPluginIsNamedWithTheAvailableOnes) {
  ProgramRun run;
  ASSERT_TRUE(run.Start({{"DISPLAY", ":7359"},
                         {"QT_QPA_PLATFORM", "nonexistent\x1b"},
                         {"WAYLAND_DISPLAY", ""},
                         {"XDG_SESSION_TYPE", ""}}));
  int status = 0;
  ASSERT_TRUE(run.Wait(&status));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string want =
      "tellurix: the Qt platform plugin \"nonexistent\\x1B\" is not available; the available "
      "ones are: ";
  EXPECT_EQ(run.stderrText.rfind(want, 0), 0u) << run.stderrText;
  EXPECT_NE(run.stderrText.find("offscreen"), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.stderrText.find("cannot open the display"), std::string::npos) << run.stderrText;
  EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
}

// ---------------------------------------------------------------------------
// A clean end on a signal
// ---------------------------------------------------------------------------
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

class SignalEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tlrx-signal-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    // Settings of the device's own, unlike the program's: 9600, cooked.
    const int s = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(s, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(s, &t), 0);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(s, TCSANOW, &t), 0);
    close(s);
    // The master reports the slave's settings.
    ASSERT_EQ(tcgetattr(master_, &before_), 0);
    std::ofstream(dir_ + "/WIN.INI") << "[ports]\nCOM2=" << slave_ << "\n";
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The program has opened the device and set the line up (38400, XON/XOFF).
  bool WaitConnected(ProgramRun& run) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < until) {
      run.Drain();
      termios t{};
      if (tcgetattr(master_, &t) == 0 && cfgetospeed(&t) == B38400 && (t.c_iflag & IXON) != 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return false;
  }

  std::string dir_;
  std::string slave_;
  int master_ = -1;
  termios before_{};
};

TEST_F(SignalEnd, EachSignalPutsTheDeviceBackAndEndsWithoutAsking) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    ProgramRun run;
    ASSERT_TRUE(run.Start({{"QT_QPA_PLATFORM", "offscreen"}, {"TLRX_WINDIR", dir_}}));
    ASSERT_TRUE(WaitConnected(run)) << run.stderrText;
    termios during{};
    ASSERT_EQ(tcgetattr(master_, &during), 0);
    EXPECT_FALSE(SameSettings(during, before_));

    ASSERT_EQ(kill(run.pid, sig), 0);
    int status = 0;
    ASSERT_TRUE(run.Wait(&status)) << "the program did not end";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);

    termios after{};
    ASSERT_EQ(tcgetattr(master_, &after), 0);
    EXPECT_TRUE(SameSettings(after, before_));
    // The lock went with it: the device is free for the next program.
    const int s = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(s, 0);
    EXPECT_EQ(flock(s, LOCK_EX | LOCK_NB), 0);
    close(s);
  }
}

TEST_F(SignalEnd, QuitPutsTheDeviceBackAndEndsByItsDefault) {
  ProgramRun run;
  ASSERT_TRUE(run.Start({{"QT_QPA_PLATFORM", "offscreen"}, {"TLRX_WINDIR", dir_}}));
  // No core file left by the test; the signal's default is what is looked at.
  const rlimit noCore{0, 0};
  ASSERT_EQ(prlimit(run.pid, RLIMIT_CORE, &noCore, nullptr), 0);
  ASSERT_TRUE(WaitConnected(run)) << run.stderrText;
  termios during{};
  ASSERT_EQ(tcgetattr(master_, &during), 0);
  EXPECT_FALSE(SameSettings(during, before_));

  ASSERT_EQ(kill(run.pid, SIGQUIT), 0);
  int status = 0;
  ASSERT_TRUE(run.Wait(&status)) << "the program did not end";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  termios after{};
  ASSERT_EQ(tcgetattr(master_, &after), 0);
  EXPECT_TRUE(SameSettings(after, before_));
}

// ---------------------------------------------------------------------------
// A capture into a FIFO
// ---------------------------------------------------------------------------
TEST_F(SignalEnd, ACaptureIntoAFifoNothingReadsCostsOneLineNotTheStart) {
  const std::string fifo = dir_ + "/cap.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProgramRun run;
  ASSERT_TRUE(
      run.Start({{"QT_QPA_PLATFORM", "offscreen"}, {"TLRX_WINDIR", dir_}}, {"--capture", fifo}));
  ASSERT_TRUE(WaitConnected(run)) << "the start waited for the FIFO: " << run.stderrText;
  const std::string line = "tellurix: cannot capture to " + fifo +
                           ": nothing reads from that pipe\n";
  EXPECT_NE(run.stderrText.find(line), std::string::npos) << run.stderrText;
  EXPECT_EQ(run.stderrText.find("cannot capture", run.stderrText.find(line) + line.size()),
            std::string::npos)
      << run.stderrText;
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(run.Wait(&status));
}

TEST_F(SignalEnd, ACaptureIntoAFifoThatIsReadGetsTheSession) {
  const std::string fifo = dir_ + "/cap.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ProgramRun run;
  ASSERT_TRUE(
      run.Start({{"QT_QPA_PLATFORM", "offscreen"}, {"TLRX_WINDIR", dir_}}, {"--capture", fifo}));
  ASSERT_TRUE(WaitConnected(run)) << run.stderrText;
  // The header, then the port's open naming the device.
  const std::string want = "# tellurix capture 1\n";
  const std::string opened = " open " + slave_ + "\n";
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (got.find(opened) == std::string::npos && std::chrono::steady_clock::now() < until) {
    char buf[512];
    const ssize_t n = read(reader, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    else std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  EXPECT_EQ(got.rfind(want, 0), 0u) << got;
  EXPECT_NE(got.find(opened), std::string::npos) << got;
  EXPECT_EQ(run.stderrText.find("cannot capture"), std::string::npos) << run.stderrText;
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(run.Wait(&status));
  close(reader);
}

}   // namespace
