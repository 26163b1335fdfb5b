// Each reason a port does not open gets one diagnostic line naming the
// port, the device and the reason with the fix, and the status strip shows
// it; a device shared with another program opens with a warning naming it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/comm.h"
#include "platform/port_override.h"
#include "platform/serial/link_status.h"
#include "platform/serial/net/comm_net_connect.h"
#include "platform/testing/testing.h"
#include "tests/comm/pty_fixture.h"
#include "tests/link/holder.h"

namespace {

class DiagnoseTest;

struct FaultCase {
  const char* what;
  const char* name;   // the port opened
  // Maps the port (WIN.INI) and sets up the world; returns the device path.
  std::function<std::string(DiagnoseTest&)> setUp;
  int code;   // what OpenComm returns
  // The line: "<name> (<path>): " then these parts, in this order.
  std::function<std::vector<std::string>(DiagnoseTest&)> parts;
};

class DiagnoseTest : public CommTest {
 protected:
  std::string WinIni() const { return windir_ + "/WIN.INI"; }
  std::string MakeFile(const std::string& name) const {
    const std::string path = root_ + "/" + name;
    std::ofstream(path) << "not a device\n";
    return path;
  }
  // The table needs the fixture's members, so the fixture builds it.
  std::vector<FaultCase> Cases();

  DeviceHolder holder_;
};

std::vector<FaultCase> DiagnoseTest::Cases() {
  return {
      {"a name that is no port", "COM150", [](DiagnoseTest&) { return std::string(); }, IE_BADID,
       [](DiagnoseTest&) {
         return std::vector<std::string>{"not a port name: ports are COM1 to COM99"};
       }},
      {"a [ports] line that is not an absolute path", "COM2",
       [](DiagnoseTest& t) {
         t.WritePorts({"COM2=ttyUSB0"});
         return std::string("ttyUSB0");
       },
       IE_HARDWARE,
       [](DiagnoseTest& t) {
         return std::vector<std::string>{"the [ports] line of WIN.INI (" + t.WinIni() + ")",
                                         "is not an absolute path: write it as COM2=/dev/"};
       }},
      {"a path that does not exist", "COM2",
       [](DiagnoseTest& t) {
         const std::string gone = t.root_ + "/no-such-adapter";
         t.WritePorts({"COM2=" + gone, "COM5=" + t.pty_.slave});
         return gone;
       },
       IE_HARDWARE,
       [](DiagnoseTest& t) {
         return std::vector<std::string>{
             "no such device; [ports] of WIN.INI (" + t.WinIni() + ") maps COM2, COM5",
             "plug the adapter in, or map COM2 to it there", "ls /dev/serial/by-id/"};
       }},
      {"a regular file", "COM2",
       [](DiagnoseTest& t) {
         const std::string file = t.MakeFile("plain-file");
         t.WritePorts({"COM2=" + file});
         return file;
       },
       IE_HARDWARE,
       [](DiagnoseTest& t) {
         return std::vector<std::string>{
             "not a terminal device (a regular file)",
             "map COM2 to a serial device in [ports] of WIN.INI (" + t.WinIni() + ")"};
       }},
      {"a character device that is no terminal", "COM2",
       [](DiagnoseTest& t) {
         t.WritePorts({"COM2=/dev/null"});
         return std::string("/dev/null");
       },
       IE_HARDWARE,
       [](DiagnoseTest&) {
         return std::vector<std::string>{
             "not a terminal device (a character device that is not a terminal)"};
       }},
      // --port bypasses WIN.INI, so the advice names --port, never [ports].
      {"--port: a path that does not exist", "COM2",
       [](DiagnoseTest& t) {
         const std::string gone = t.root_ + "/no-such-adapter";
         SetPortDeviceForRun(2, gone);
         return gone;
       },
       IE_HARDWARE,
       [](DiagnoseTest&) {
         return std::vector<std::string>{
             "no such device; plug the adapter in, or give --port its path",
             "ls /dev/serial/by-id/"};
       }},
      {"--port: a character device that is no terminal", "COM2",
       [](DiagnoseTest&) {
         SetPortDeviceForRun(2, "/dev/null");
         return std::string("/dev/null");
       },
       IE_HARDWARE,
       [](DiagnoseTest&) {
         return std::vector<std::string>{
             "not a terminal device (a character device that is not a terminal)",
             "give --port a serial device"};
       }},
      {"--port: a regular file", "COM2",
       [](DiagnoseTest& t) {
         const std::string file = t.MakeFile("plain-file");
         SetPortDeviceForRun(2, file);
         return file;
       },
       IE_HARDWARE,
       [](DiagnoseTest&) {
         return std::vector<std::string>{"not a terminal device (a regular file)",
                                         "give --port a serial device"};
       }},
      // A device path from outside reaches standard error escaped.
      {"--port: control bytes in the path", "COM2",
       [](DiagnoseTest& t) {
         SetPortDeviceForRun(2, t.root_ + "/x\x1b[2J\n");
         return t.root_ + "/x\\x1B[2J\\x0A";
       },
       IE_HARDWARE, [](DiagnoseTest&) { return std::vector<std::string>{"no such device"}; }},
      {"a device another program has locked", "COM2",
       [](DiagnoseTest& t) {
         EXPECT_TRUE(t.holder_.Start(t.pty_.slave, true));
         return t.pty_.slave;
       },
       IE_OPEN,
       [](DiagnoseTest& t) {
         return std::vector<std::string>{std::string("held by ") + kHolderName + " (pid " +
                                             std::to_string(t.holder_.Pid()) + ")",
                                         "which locked it; close that program first"};
       }},
  };
}

TEST_F(DiagnoseTest, EachReasonIsOneLineNamingPortDeviceReasonAndFix) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    WritePorts({"COM2=" + pty_.slave});
    ClearPortDevicesForRun();
    tlrx_test::TakeDiagnostics();
    const std::string path = c.setUp(*this);
    EXPECT_EQ(OpenComm(c.name, 4096, 4096), c.code);

    const std::vector<std::string> lines = tlrx_test::TakeDiagnostics();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    const std::string head = std::string(c.name) + (path.empty() ? "" : " (" + path + ")") + ": ";
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    std::size_t at = head.size();
    for (const std::string& part : c.parts(*this)) {
      const std::size_t found = line.find(part, at);
      EXPECT_NE(found, std::string::npos)
          << "missing, or out of order: " << part << "\nin: " << line;
      if (found != std::string::npos) at = found + part.size();
    }
    EXPECT_EQ(line.find('\n'), std::string::npos);
    if (PortDeviceForRun(2) != "") {
      EXPECT_EQ(line.find("[ports]"), std::string::npos) << line;
    }

    // The strip says the same, after the port and its device.
    EXPECT_EQ(link_status_state(), LinkState::NotConnected);
    const std::string strip = link_status_text();
    EXPECT_NE(strip.find("not connected: " + line.substr(head.size())), std::string::npos) << strip;
    holder_.Stop();
  }
}

TEST_F(DiagnoseTest, DeviceSharedWithAnotherProgramOpensWithAWarningNamingIt) {
  ASSERT_TRUE(holder_.Start(pty_.slave, false));
  tlrx_test::TakeDiagnostics();
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);   // opens as before
  const std::vector<std::string> lines = tlrx_test::TakeDiagnostics();
  ASSERT_EQ(lines.size(), 1u);
  const std::string who = std::string(kHolderName) + " (pid " + std::to_string(holder_.Pid()) + ")";
  EXPECT_EQ(lines[0], "COM2 (" + pty_.slave + "): warning: also open in " + who +
                          ", without a lock; it takes part of what the host sends: close it");
  EXPECT_EQ(link_status_state(), LinkState::Connected);
  EXPECT_NE(link_status_text().find("warning: also open in " + who), std::string::npos);

  // Alone on the device, the next open says nothing.
  CloseComm(id);
  opened_.clear();
  holder_.Stop();
  ASSERT_GE(OpenAndSetUp(), 0);
  EXPECT_TRUE(tlrx_test::TakeDiagnostics().empty());
  EXPECT_EQ(link_status_text().find("warning"), std::string::npos);
}

// The host of a pseudo-terminal (socat) holds its slave too, so that the
// line does not hang up; it is the other end of the line, not a reader.
TEST_F(DiagnoseTest, APseudoTerminalsOwnHostIsNotAnotherUser) {
  std::string slave;
  ASSERT_TRUE(holder_.StartPtyHost(&slave));
  WritePorts({"COM2=" + slave});
  tlrx_test::TakeDiagnostics();
  ASSERT_GE(OpenAndSetUp(), 0);
  EXPECT_TRUE(tlrx_test::TakeDiagnostics().empty());
  EXPECT_EQ(link_status_text().find("warning"), std::string::npos) << link_status_text();
}

// Every open of /dev/ptmx is a pseudo-terminal of its own: another
// program's masters (here socat's) are other devices, not rivals.
TEST_F(DiagnoseTest, OtherProgramsPseudoTerminalMastersAreNotRivalsOfPtmx) {
  std::string slave;
  ASSERT_TRUE(holder_.StartPtyHost(&slave));
  SetPortDeviceForRun(2, "/dev/ptmx");
  tlrx_test::TakeDiagnostics();
  ASSERT_GE(OpenAndSetUp(), 0);
  EXPECT_TRUE(tlrx_test::TakeDiagnostics().empty());
  EXPECT_EQ(link_status_text().find("warning"), std::string::npos) << link_status_text();
}

// A lookup that fails says why, through a stand-in for the resolver: the
// machine's own is never asked.
int g_lookupAnswer = 0;
int answerLookup(const char*, const char*, const addrinfo*, addrinfo** result) {
  *result = nullptr;
  return g_lookupAnswer;
}

TEST_F(DiagnoseTest, AHostThatCannotBeLookedUpSaysWhy) {
  struct LookupCase {
    int answer;
    const char* says;
  };
  const LookupCase cases[] = {
      {EAI_NONAME, "cannot find the host lab-pc.invalid; check its name"},
      {EAI_FAIL, "cannot find the host lab-pc.invalid; check its name"},
      {EAI_AGAIN,
       "cannot look the host lab-pc.invalid up for now (Temporary failure in name "
       "resolution); check the network"},
  };
  const NetLookupFunction real = comm_net_lookup_function;
  comm_net_lookup_function = answerLookup;
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.says);
    g_lookupAnswer = c.answer;
    WritePorts({"COM2=tcp:lab-pc.invalid:3001"});
    tlrx_test::TakeDiagnostics();
    EXPECT_LT(OpenComm("COM2", 4096, 4096), 0);
    const std::vector<std::string> lines = tlrx_test::TakeDiagnostics();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(std::string("COM2 (tcp:lab-pc.invalid:3001): ") + c.says, 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[0].find("No route to host"), std::string::npos) << lines[0];
  }
  comm_net_lookup_function = real;
}

}   // namespace
