// tellurix-render as a host developer runs it: the sample capture against
// its stored golden pictures (with and without the panel), a file of
// element lines with a line that does not decode, a capture cut short, the
// exit status for each kind of failure, and its end on a signal while it
// waits for a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/testing.h"

namespace {

constexpr int kOk = 0;
constexpr int kBadInput = 1;
constexpr int kBadArguments = 2;
constexpr int kCannotWrite = 3;
constexpr double kMostDiffering = 0.001;   // of the LCD's pixels: font rasterising

struct Outcome {
  int status = -1;
  std::string err;
};

std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "render_" + std::to_string(getpid()) + "_" + name;
}

Outcome Render(const std::string& args) {
  const std::string errFile = Temp("err.txt");
  const std::string cmd = std::string(RENDER_TOOL_PATH) + " " + args + " 2>" + errFile;
  Outcome r;
  const int st = std::system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errFile);
  std::stringstream text;
  text << e.rdbuf();
  // Qt's own notes (a missing XDG_RUNTIME_DIR on a bare CI machine) are not
  // the tool's.
  std::string line;
  while (std::getline(text, line)) {
    if (line.rfind("QStandardPaths:", 0) != 0) r.err += line + "\n";
  }
  std::remove(errFile.c_str());
  return r;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned> px;
};

Picture Read(const std::string& path) {
  Picture p;
  EXPECT_TRUE(tlrx_test::ReadPicture(path, &p.width, &p.height, &p.px)) << path;
  return p;
}

// The sample drawn at `size` matches its golden picture but for at most
// 0.1 % of the LCD's pixels.
void ExpectGolden(const std::string& options, const std::string& golden, long lcdPixels) {
  const std::string out = Temp("golden.png");
  const Outcome r = Render(options + " " + TEST_DATA_DIR "/demo_session.cap " + out);
  ASSERT_EQ(r.status, kOk) << r.err;
  const Picture got = Read(out);
  const Picture want = Read(std::string(TEST_DATA_DIR) + "/" + golden);
  std::remove(out.c_str());
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  long differing = 0;
  for (std::size_t i = 0; i < got.px.size(); ++i) differing += got.px[i] != want.px[i];
  std::printf("%s: %ld of %ld LCD pixels differ from %s\n", options.c_str(), differing, lcdPixels,
              golden.c_str());
  ::testing::Test::RecordProperty("differing_pixels", static_cast<int>(differing));
  EXPECT_LE(static_cast<double>(differing), kMostDiffering * static_cast<double>(lcdPixels));
  // Not blank: the picture has both black and white in good measure.
  long black = 0;
  for (unsigned p : got.px) black += p == 0;
  EXPECT_GT(black, lcdPixels / 50);
}

TEST(RenderTool, SampleCaptureMatchesItsGoldenPicture) {
  ExpectGolden("--size 640x480", "demo_session.png", 640L * 480L);   // the LCD fills the window
}

TEST(RenderTool, SampleCaptureWithThePanelMatchesItsGoldenPicture) {
  // The LCD leaves a sixth of the width and a quarter of the height to the panel.
  ExpectGolden("--panel --size 640x480", "demo_session_panel.png",
               (640L - 640L / 6) * (480L - 480L / 4));
}

TEST(RenderTool, ElementLinesDrawAndABadLineIsReportedAndSkipped) {
  const std::string in = Temp("lines.txt");
  const std::string out = Temp("lines.png");
  {
    std::ofstream f(in, std::ios::binary);
    f << "$30 $34\r\n"                           // line 1: clear
         "$20 $4a $60 $54 $69 $4c $66 $48\r\n"   // line 2: a polyline
         "$20 $4G\r\n"                           // line 3: does not decode
         "$20 $40 $40 $6a $40 $40 $6a\n";        // line 4: another polyline
  }
  const Outcome r = Render("--size 330x250 " + in + " " + out);
  EXPECT_EQ(r.status, kBadInput);
  EXPECT_EQ(r.err, in + ":3: the line does not decode; skipped\n");
  const Picture p = Read(out);
  EXPECT_EQ(p.width, 330);
  EXPECT_EQ(p.height, 250);
  long black = 0;
  for (unsigned px : p.px) black += px == 0;
  EXPECT_GT(black, 300);   // both lines are there
  std::remove(in.c_str());
  std::remove(out.c_str());
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

TEST(RenderTool, ACaptureCutInsideAnEscapeDrawsEveryRecordBeforeTheCut) {
  // What a crash or a full disk leaves: the last record stops inside its
  // \xHH. The picture is the one of the records before it, and the cut
  // line is named once.
  const std::string cap = TEST_DATA_DIR "/demo_session.cap";
  const std::string whole = Slurp(cap);
  ASSERT_EQ(whole.back(), '\n');
  const int cutLine = static_cast<int>(std::count(whole.begin(), whole.end(), '\n')) + 1;
  const std::string cut = Temp("cut.cap");
  std::ofstream(cut, std::ios::binary) << whole << "6980 rx $30 $34 \\x4";
  const std::string full = Temp("full.png");
  const std::string fromCut = Temp("cut.png");
  ASSERT_EQ(Render(cap + " " + full).status, kOk);
  const Outcome r = Render(cut + " " + fromCut);
  EXPECT_EQ(r.status, kBadInput);
  EXPECT_EQ(r.err, cut + ":" + std::to_string(cutLine) +
                       ": the last line has no line end (the capture was cut short); dropped\n");
  const Picture want = Read(full);
  const Picture got = Read(fromCut);
  EXPECT_GT(want.px.size(), 0u);
  EXPECT_TRUE(got.px == want.px);
  for (const std::string& f : {cut, full, fromCut}) std::remove(f.c_str());
}

struct StatusCase {
  const char* name;
  std::string args;
  int status;
  std::string err;   // what standard error starts with
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

std::vector<StatusCase> StatusCases() {
  const std::string cap = TEST_DATA_DIR "/demo_session.cap";
  const std::string bad = Temp("bad.cap");
  {
    std::ofstream f(bad);
    f << "# tellurix capture 1\n0 rx $30 $34 \\r\n5 rx \\q\n";
  }
  // A "#" first is a capture's header: one of another version or mistyped
  // is refused, never drawn as element lines.
  const std::string v2 = Temp("v2.cap");
  const std::string spaced = Temp("spaced.cap");
  const std::string capital = Temp("capital.cap");
  std::ofstream(v2) << "# tellurix capture 2\n0 rx $30 $34 \\r\n";
  std::ofstream(spaced) << "# tellurix capture 1 \n0 rx $30 $34 \\r\n";
  std::ofstream(capital) << "# Tellurix capture 1\n0 rx $30 $34 \\r\n";
  const std::string notCapture =
      ":1: not a capture: the first line must be \"# tellurix capture 1\"";
  return {
      {"other_version", v2 + " " + Temp("x.png"), kBadInput, v2 + notCapture},
      {"header_trailing_space", spaced + " " + Temp("x.png"), kBadInput, spaced + notCapture},
      {"header_capitalised", capital + " " + Temp("x.png"), kBadInput, capital + notCapture},
      {"no_files", "", kBadArguments, "tellurix-render: needs INPUT and OUT.png"},
      {"one_file", cap, kBadArguments, "tellurix-render: needs INPUT and OUT.png"},
      {"bad_size", "--size 0x10 " + cap + " x.png", kBadArguments,
       "tellurix-render: --size needs WxH"},
      {"size_not_number", "--size axb " + cap + " x.png", kBadArguments,
       "tellurix-render: --size needs WxH"},
      {"unknown_option", "--fast " + cap + " x.png", kBadArguments,
       "tellurix-render: unknown option --fast"},
      // WxH is two positive decimal numbers and a small x, nothing else.
      {"size_big_x", "--size 640X480 " + cap + " x.png", kBadArguments,
       "tellurix-render: --size needs WxH"},
      {"size_space", "--size ' 640x480' " + cap + " x.png", kBadArguments,
       "tellurix-render: --size needs WxH"},
      {"size_plus", "--size +640x+480 " + cap + " x.png", kBadArguments,
       "tellurix-render: --size needs WxH"},
      {"size_trailing", "--size 640x480x " + cap + " x.png", kBadArguments,
       "tellurix-render: --size needs WxH"},
      {"size_too_big", "--size 8193x10 " + cap + " x.png", kBadArguments,
       "tellurix-render: --size needs WxH"},
      {"size_huge", "--size 99999999999999999999x1 " + cap + " x.png", kBadArguments,
       "tellurix-render: --size needs WxH"},
      {"empty_output", cap + " ''", kBadArguments, "tellurix-render: OUT.png is an empty name"},
      {"empty_input", "'' x.png", kBadArguments, "tellurix-render: INPUT is an empty name"},
      {"help_then_unknown", "--help --fast", kBadArguments,
       "tellurix-render: unknown option --fast"},
      // A control byte in an argument reaches the terminal escaped.
      {"unknown_escaped", "\"$(printf -- '--x\\033[2J\\ty')\" " + cap + " x.png", kBadArguments,
       "tellurix-render: unknown option --x\\x1B[2J\\x09y\n"},
      {"missing_input", "/nonexistent/in.cap " + Temp("x.png"), kBadInput,
       "/nonexistent/in.cap: No such file or directory"},
      {"directory_input", "/ " + Temp("x.png"), kBadInput, "/: Is a directory"},
      {"malformed_capture", bad + " " + Temp("x.png"), kBadInput, bad + ":3: unknown escape \\q"},
      {"unwritable_output", cap + " /nonexistent/dir/out.png", kCannotWrite,
       "tellurix-render: /nonexistent/dir/out.png"},
  };
}

class RenderStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(RenderStatus, TellsFailuresApart) {
  const StatusCase& c = GetParam();
  const Outcome r = Render(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(RenderTool, RenderStatus, ::testing::ValuesIn(StatusCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// The tool with its standard error thrown away, as a child of ours.
pid_t SpawnRender(const std::string& in, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(RENDER_TOOL_PATH, RENDER_TOOL_PATH, in.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// True once the process waits in the open() of a FIFO for its other end.
// False when it ended first or the guard ran out.
bool WaitsInFifoOpen(pid_t pid) {
  constexpr int kGuardMs = 20000;
  constexpr int kStepMs = 10;
  for (int waited = 0; waited < kGuardMs; waited += kStepMs) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    if (wchan >> where && where == "wait_for_partner") return true;
    usleep(kStepMs * 1000);
  }
  return false;
}

TEST(RenderTool, ASignalEndsItWhileItWaitsForAFifo) {
  const std::string cap = TEST_DATA_DIR "/demo_session.cap";
  const std::string fifo = Temp("wait.fifo");
  const std::string png = Temp("wait.png");
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool asInput : {true, false}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (asInput ? ", INPUT" : ", OUT"));
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      const pid_t pid = asInput ? SpawnRender(fifo, png) : SpawnRender(cap, fifo);
      ASSERT_GT(pid, 0);
      ASSERT_TRUE(WaitsInFifoOpen(pid));
      ASSERT_EQ(kill(pid, sig), 0);
      // The signal ends it; only a guard of our own ends it otherwise.
      int status = 0;
      pid_t got = 0;
      for (int i = 0; i < 2000 && (got = waitpid(pid, &status, WNOHANG)) == 0; ++i) usleep(10000);
      if (got == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the signal did not end it";
      } else {
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
      }
      std::remove(fifo.c_str());
    }
  }
  std::remove(png.c_str());
}

TEST(RenderTool, HelpNeedsNoInput) {
  const Outcome r = Render("--help");
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(r.err, "");
}

}   // namespace
