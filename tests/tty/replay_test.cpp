// demo-host --replay against the program: replaying the sample capture on
// a pseudo-terminal leaves the same LCD picture (lcdBoarderRect, after a
// rewind) as the same host bytes written straight to the port; and a
// malformed capture stops the replay with FILE:LINE before anything runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_file.h"
#include "platform/capture_format.h"
#include "platform/testing/testing.h"
#include "tests/tty/app_fixture.h"
#include "tty/tty.h"
#include "windraw/screen.h"

// Forks demo-host as a child process and gathers its output through two non-blocking pipes, which
// the tests poll from PumpUntil while the program keeps running. The picture test takes the slave
// path from that output and maps it as port 2 before starting the program; it then resets the
// program and sends the same bytes through the fixture's own host_. Both pictures are read back
// after a rewind and compared pixel by pixel. The tests of faulty captures never start the
// program: they write a temporary capture and check what demo-host prints.
extern unsigned char buildBuf[TTY_LINE_SIZE + 1];

namespace tty_test {
namespace {

constexpr int kReplayWaitMs = 30000;
constexpr char kSample[] = TEST_DATA_DIR "/demo_session.cap";

// demo-host in a child process, its standard output and error read as they come.
struct Host {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  std::string outText;
  std::string errText;

  bool Start(const std::vector<std::string>& args) {
    int o[2], e[2];
    if (pipe(o) != 0 || pipe(e) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(o[1], 1);
      dup2(e[1], 2);
      std::vector<char*> argv{const_cast<char*>(DEMO_HOST_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(DEMO_HOST_PATH, argv.data());
      // Reached only when execv fails; 127 keeps that apart from the exit code 1 expected for a
      // malformed capture.
      _exit(127);
    }
    // The parent gives up its write ends, or a read would never see the end of the output after
    // the child exits.
    close(o[1]);
    close(e[1]);
    out = o[0];
    err = e[0];
    fcntl(out, F_SETFL, O_NONBLOCK);
    fcntl(err, F_SETFL, O_NONBLOCK);
    return pid > 0;
  }
  void Drain() {
    char buf[4096];
    for (int fd : {out, err}) {
      for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // Stops both at end of file (0) and when nothing waits just now (-1 on the non-blocking
        // pipe), so it can be called repeatedly.
        if (n <= 0) break;
        (fd == out ? outText : errText).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  // The slave path from the "serial port: PATH (COM2)" line; "" when not yet there.
  std::string Port() {
    Drain();
    const std::string key = "serial port: ";
    const std::size_t at = outText.find(key);
    if (at == std::string::npos) return "";
    // The space after the path shows that it has arrived whole: "serial port: /dev/pt" still gives
    // "", while "serial port: /dev/pts/5 (COM2)" gives "/dev/pts/5".
    const std::size_t end = outText.find(' ', at + key.size());
    if (end == std::string::npos) return "";
    return outText.substr(at + key.size(), end - at - key.size());
  }
  // Blocks without draining the pipes, so it suits only a child whose output fits in them. Returns
  // -1 when a signal ended the child.
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    // The child is reaped; clearing pid keeps the destructor from signalling a number that may
    // since belong to another process.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Host() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  }
};

// Joins the Received records in file order and skips the other kinds, giving the exact bytes the
// program should collect.
std::string HostSide(const char* path) {
  std::vector<platform_capture::Record> records;
  std::string error;
  EXPECT_TRUE(platform_capture::ReadCapture(path, &records, &error)) << error;
  std::string bytes;
  for (const platform_capture::Record& r : records) {
    if (r.kind == platform_capture::Kind::Received) bytes += r.bytes;
  }
  return bytes;
}

class Replay : public AppTest {
 protected:
  // The LCD after a rewind: the whole picture since the last clear.
  std::vector<unsigned> RewoundLcd() {
    rewindInputFile();
    InvalidateRect(hWnd_, &lcdBoarderRect, FALSE);
    // Paints at once, so the pixels read below are those of the rewound list.
    UpdateWindow(hWnd_);
    std::vector<unsigned> px;
    for (int y = lcdBoarderRect.top; y < lcdBoarderRect.bottom; ++y)
      for (int x = lcdBoarderRect.left; x < lcdBoarderRect.right; ++x) px.push_back(Pixel(x, y));
    return px;
  }
  // A fresh program on the fixture's own pseudo-terminal.
  void Restart() {
    DestroyWindow(hWnd_);
    tlrx_test::PumpMessages();
    tlrx_test::ResetPlatform();
    resetInputFile();
    // Drops a half-built line, which would otherwise run into the first line of the next session.
    buildBuf[0] = 0;
    // The next wait compares the collected size with the whole stream; old blocks would satisfy it
    // at once.
    CollectedBlocks().clear();
    MapPort(2, host_.slave);
  }
};

TEST_F(Replay, ReplayGivesThePictureOfTheSameBytesSentStraight) {
  const std::string bytes = HostSide(kSample);
  ASSERT_GT(bytes.size(), 5000u);

  Host host;
  ASSERT_TRUE(host.Start({"--no-launch", "--replay", kSample, "--rate", "0"}));
  std::string port;
  ASSERT_TRUE(PumpUntil([&] { return !(port = host.Port()).empty(); }, kReplayWaitMs));
  MapPort(2, port);
  Start();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() >= bytes.size(); }, kReplayWaitMs))
      << CollectedText().size() << " of " << bytes.size();
  EXPECT_EQ(CollectedText(), bytes);
  host.Drain();
  EXPECT_NE(host.errText.find("replaying"), std::string::npos) << host.errText;
  const std::vector<unsigned> replayed = RewoundLcd();

  Restart();
  Start();
  ASSERT_TRUE(Connected());
  ASSERT_TRUE(host_.Write(bytes));
  ASSERT_TRUE(PumpUntil([&] { return CollectedText().size() >= bytes.size(); }, kReplayWaitMs));
  const std::vector<unsigned> straight = RewoundLcd();

  ASSERT_EQ(replayed.size(), straight.size());
  long black = 0;
  for (unsigned p : straight) black += p == 0;
  // More than 2% must be black: over 2,000 pixels in a picture of 100,000. Two blank pictures
  // would otherwise pass as equal.
  EXPECT_GT(black, static_cast<long>(straight.size()) / 50);   // a picture, not a blank
  EXPECT_TRUE(replayed == straight);
}

// The name goes into both the test name and the temporary file name, so it must be unique and hold
// only letters, digits and underscores.
struct BadCase {
  const char* name;
  const char* text;    // the capture file
  const char* error;   // after "FILE:"
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const BadCase kBad[] = {
    {"not_a_capture", "$30 $34\r\n", "1: not a capture"},
    {"bad_escape", "# tellurix capture 1\n0 rx $30\\z\n", "2: unknown escape \\z"},
    {"time_back", "# tellurix capture 1\n9 rx a\n8 rx b\n", "3: time goes back from 9 ms"},
    {"unknown_mark", "# tellurix capture 1\n0 rx a\n\n0 zz\n", "4: unknown mark \"zz\""},
    {"other_version", "# tellurix capture 2\n0 rx a\n", "1: not a capture"},
    {"raw_control", "# tellurix capture 1\n0 rx a\n0 rx \\r$30 \x01\n", "3: a raw byte 0x01"},
};

class ReplayBadCapture : public ::testing::TestWithParam<BadCase> {};

TEST_P(ReplayBadCapture, StopsWithFileAndLine) {
  const BadCase& c = GetParam();
  const std::string path = ::testing::TempDir() + "replay_bad_" + c.name + ".cap";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(c.text, f);
  std::fclose(f);
  Host host;
  ASSERT_TRUE(host.Start({"--no-launch", "--replay", path}));
  EXPECT_EQ(host.Wait(), 1);
  host.Drain();
  // rfind from position 0 can match only at the start, so the error must come first, though more
  // text may follow it.
  EXPECT_EQ(host.errText.rfind(path + ":" + c.error, 0), 0u) << host.errText;
  EXPECT_EQ(host.outText, "");   // no port was offered
  std::remove(path.c_str());
}

TEST_F(Replay, ACaptureCutInItsLastRecordIsPlayedWithOneWarning) {
  const std::string path = ::testing::TempDir() + "replay_cut_" + std::to_string(getpid()) + ".cap";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The third record ends inside a hex escape with no line end; unlike the malformed captures
  // above, a port is still offered.
  std::fputs("# tellurix capture 1\n0 rx $30 $34 \\r\n7 rx $30 \\x3", f);
  std::fclose(f);
  Host host;
  ASSERT_TRUE(host.Start({"--no-launch", "--replay", path}));
  ASSERT_TRUE(PumpUntil([&] { return !host.Port().empty(); }, kReplayWaitMs)) << host.errText;
  host.Drain();
  const std::string warning = "demo-host: " + path +
                              ":3: the last line has no line end (the capture was cut short); "
                              "dropped\n";
  EXPECT_EQ(host.errText.rfind(warning, 0), 0u) << host.errText;
  // Searches past the first warning, so a second one would be found.
  EXPECT_EQ(host.errText.find("cut short", warning.size()), std::string::npos);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Replay, ReplayBadCapture, ::testing::ValuesIn(kBad),
                         [](const auto& p) { return std::string(p.param.name); });

}   // namespace
}   // namespace tty_test
