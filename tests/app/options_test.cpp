// The option table: every option, with its value in both forms, missing
// and unusable values, unknown arguments, and Qt's options passed through
// in order with their values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tty/app/options.h"

namespace {

using tellurix_app::Action;

// One row drives one ParseOptions call. Rows with Action::BadArguments are judged by error alone,
// so port, capture and qt stay empty there; in other rows error goes unread. The rows are filled
// by position, so swapping two string members here would still compile and change what each row
// means.
struct Case {
  const char* name;
  std::vector<std::string> args;   // after the program's name
  Action action;
  std::string port;
  std::string capture;
  std::vector<std::string> qt;   // what Qt gets after the program's name
  std::string error;             // part of the message, for bad arguments
};

// A row's name becomes part of a gtest test name, so it must be unique and keep to letters, digits
// and underscores. Rows in both orders pin two rules: of --help and --version the earlier one
// wins, and a bad argument beats either of them wherever it stands. In port_then_option the next
// option is not swallowed as the missing value.
const Case kCases[] = {
    {"nothing", {}, Action::Run, "", "", {}, ""},
    {"port", {"--port", "/dev/ttyUSB0"}, Action::Run, "/dev/ttyUSB0", "", {}, ""},
    {"port_equals", {"--port=/dev/serial/by-id/x"}, Action::Run, "/dev/serial/by-id/x", "", {}, ""},
    {"capture", {"--capture", "s.cap"}, Action::Run, "", "s.cap", {}, ""},
    {"capture_equals", {"--capture=s.cap"}, Action::Run, "", "s.cap", {}, ""},
    {"both", {"--port", "a", "--capture", "c"}, Action::Run, "a", "c", {}, ""},
    {"port_twice",
     {"--port", "a", "--capture", "c", "--port", "b"},
     Action::BadArguments,
     "",
     "",
     {},
     "--port is given twice"},
    {"port_twice_equals",
     {"--port=a", "--port=a"},
     Action::BadArguments,
     "",
     "",
     {},
     "--port is given twice"},
    {"capture_twice",
     {"--capture", "a", "--capture", "b"},
     Action::BadArguments,
     "",
     "",
     {},
     "--capture is given twice"},
    {"help", {"--help"}, Action::Help, "", "", {}, ""},
    {"version", {"--version"}, Action::Version, "", "", {}, ""},
    {"help_before_unknown",
     {"--help", "--bogus"},
     Action::BadArguments,
     "",
     "",
     {},
     "unknown argument --bogus"},
    {"version_before_unknown",
     {"--version", "--bogus"},
     Action::BadArguments,
     "",
     "",
     {},
     "unknown argument --bogus"},
    {"version_before_missing",
     {"--version", "--port"},
     Action::BadArguments,
     "",
     "",
     {},
     "--port needs a value"},
    {"help_then_version", {"--help", "--version"}, Action::Help, "", "", {}, ""},
    {"version_then_help", {"--version", "--help"}, Action::Version, "", "", {}, ""},
    {"unknown_before_help",
     {"--bogus", "--help"},
     Action::BadArguments,
     "",
     "",
     {},
     "unknown argument --bogus"},
    {"unknown_long",
     {"--ports", "x"},
     Action::BadArguments,
     "",
     "",
     {},
     "unknown argument --ports"},
    {"unknown_short", {"-p", "x"}, Action::BadArguments, "", "", {}, "unknown argument -p"},
    {"positional", {"/dev/ttyS0"}, Action::BadArguments, "", "", {}, "unknown argument /dev/ttyS0"},
    {"port_missing", {"--port"}, Action::BadArguments, "", "", {}, "--port needs a value"},
    {"port_empty", {"--port="}, Action::BadArguments, "", "", {}, "--port needs a value"},
    {"port_then_option",
     {"--port", "--capture", "x"},
     Action::BadArguments,
     "",
     "",
     {},
     "--port needs a value"},
    {"capture_missing", {"--capture"}, Action::BadArguments, "", "", {}, "--capture needs a value"},
    {"help_with_value", {"--help=yes"}, Action::BadArguments, "", "", {}, "--help takes no value"},
    {"qt_platform",
     {"-platform", "offscreen"},
     Action::Run,
     "",
     "",
     {"-platform", "offscreen"},
     ""},
    {"qt_double_dash",
     {"--platform", "offscreen"},
     Action::Run,
     "",
     "",
     {"--platform", "offscreen"},
     ""},
    {"qt_mixed_in_order",
     {"-display", ":1", "--port", "/dev/x", "-reverse", "-style", "fusion"},
     Action::Run,
     "/dev/x",
     "",
     {"-display", ":1", "-reverse", "-style", "fusion"},
     ""},
    {"qt_value_missing",
     {"-platform"},
     Action::BadArguments,
     "",
     "",
     {},
     "-platform needs a value"},
    {"qt_qmljsdebugger",
     {"-qmljsdebugger=port:1234"},
     Action::Run,
     "",
     "",
     {"-qmljsdebugger=port:1234"},
     ""},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OptionTable : public ::testing::TestWithParam<Case> {};

TEST_P(OptionTable, ReadsAsListed) {
  const Case& c = GetParam();
  // The strings own the characters that argv points into. Pointers are taken only once every
  // argument has been inserted, because growth of the vector may move the strings and leave
  // earlier pointers dangling.
  std::vector<std::string> storage{"tellurix"};
  storage.insert(storage.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  // Ends argv with a null pointer as main receives it. The count passed on leaves it out: for
  // --port a it is 3, while argv has 4 entries.
  argv.push_back(nullptr);

  const tellurix_app::Options opt = tellurix_app::ParseOptions(static_cast<int>(storage.size()),
                                                               argv.data());
  EXPECT_EQ(opt.action, c.action);
  // The message only has to contain the row's text, so wording around it may change. The return
  // skips the value checks, which bad arguments promise nothing about.
  if (c.action == Action::BadArguments) {
    EXPECT_NE(opt.error.find(c.error), std::string::npos) << opt.error;
    return;
  }
  EXPECT_EQ(opt.port, c.port);
  EXPECT_EQ(opt.capture, c.capture);
  // This must be an ASSERT, since front, back and the loop below rely on the size. In
  // qt_mixed_in_order five arguments are expected, so qtArgs has 7 entries: the name at 0,
  // -display at 1 and the null pointer at 6.
  ASSERT_EQ(opt.qtArgs.size(), c.qt.size() + 2);   // the name first, a null pointer last
  EXPECT_STREQ(opt.qtArgs.front(), "tellurix");
  EXPECT_EQ(opt.qtArgs.back(), nullptr);
  for (std::size_t i = 0; i < c.qt.size(); ++i) EXPECT_STREQ(opt.qtArgs[i + 1], c.qt[i].c_str());
}

// The lambda replaces gtest's running numbers with row names, so a single row can be picked with a
// filter such as Options/OptionTable.ReadsAsListed/port_twice.
INSTANTIATE_TEST_SUITE_P(Options, OptionTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Help and version count as success, while a bad command line gives 2, so a calling script can
// tell them apart.
TEST(OptionExit, StatusByAction) {
  EXPECT_EQ(tellurix_app::ExitStatusOf(Action::Help), 0);
  EXPECT_EQ(tellurix_app::ExitStatusOf(Action::Version), 0);
  EXPECT_EQ(tellurix_app::ExitStatusOf(Action::BadArguments), 2);
}

}   // namespace
