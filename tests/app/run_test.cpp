// The program itself for what ends before any window: --help and --version
// print on standard output and exit 0, bad arguments print the usage on
// standard error and exit 2. None of them needs a display: the program runs
// with no DISPLAY and a Qt platform that does not exist, so any attempt to
// make the Qt application would fail loudly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "tty/app/options.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome RunProgram(const std::string& args) {
  const std::string errFile = ::testing::TempDir() + "tellurix_run_err_" +
                              std::to_string(getpid()) + ".txt";
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform " +
                          std::string(TELLURIX_PATH) + " " + args + " 2>" + errFile;
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 512> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  if (FILE* e = std::fopen(errFile.c_str(), "r")) {
    while ((n = std::fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
    std::fclose(e);
  }
  std::remove(errFile.c_str());
  return r;
}

struct Case {
  const char* name;
  const char* args;
  int status;
  const char* out;   // what standard output is ("" for nothing)
  const char* err;   // what standard error starts with ("" for nothing)
};

const Case kCases[] = {
    {"help", "--help", 0, tellurix_app::kUsage, ""},
    {"version", "--version", 0, tellurix_app::kVersionText, ""},
    {"help_with_qt_option", "-platform xcb --help", 0, tellurix_app::kUsage, ""},
    {"unknown", "--bogus", 2, "", "tellurix: unknown argument --bogus\nUsage: tellurix"},
    {"missing_value", "--capture", 2, "", "tellurix: --capture needs a value\nUsage: tellurix"},
    {"missing_qt_value", "-display", 2, "", "tellurix: -display needs a value\nUsage: tellurix"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ProgramRun : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramRun, ExitsBeforeAnyWindow) {
  const Case& c = GetParam();
  const Outcome r = RunProgram(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  if (c.err[0] == '\0') {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(tellurix_app::kUsage), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramRun, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}   // namespace
