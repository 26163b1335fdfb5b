// What the network port tests share: a real ser2net on loopback with the
// fixture's pseudo-terminal behind it (the test is the host at the pty's
// master, the port under test is COM5 mapped to "tcp:127.0.0.1:PORT" or
// "rfc2217:127.0.0.1:PORT"), and small Telnet servers of the test's own for
// servers that refuse, stay silent or drop the line.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/comm/pty_fixture.h"
#include "tools/testbed/ser2net_server.h"

namespace net_test {

inline constexpr char kXon = 0x11;
inline constexpr char kXoff = 0x13;
inline constexpr const char kLoopback[] = "127.0.0.1";
// The line the server's configuration gives the device before we set it
// (tools/testbed/ser2net_server.h).
inline constexpr speed_t kServerSpeed = B9600;
// The longest a test waits for the port to call its server again: only a
// guard, so that a failure cannot hang.
inline constexpr int kGuardMs = 60000;

// Every byte but the flow control characters, then runs of the Telnet
// escape and of NUL.
std::string AllBytesButFlowControl();

struct Form {
  const char* name;
  demo::Ser2netForm form;
  speed_t lineSpeed;   // the device's speed once the program has set the port up
  bool serverFlow;     // the settings go to the server, and its line does XON/XOFF (RFC 2217)
};
inline constexpr Form kForms[] = {
    {"Tcp", demo::Ser2netForm::Raw, kServerSpeed, false},
    {"Rfc2217", demo::Ser2netForm::Rfc2217, B38400, true},
};
std::string FormName(const ::testing::TestParamInfo<Form>& form);

class NetTest : public CommTest {
 protected:
  void TearDown() override;

  // Starts ser2net in this form for the pty and maps COM5 to it.
  void StartServer(demo::Ser2netForm form);
  // The device as a serial line the server finds: raw, at its own speed.
  // (ser2net's raw accepter sets nothing on it.)
  void MakeDeviceRaw();
  // Reads from the port until `count` bytes came (pumping the loop).
  std::string ReadPort(int id, std::size_t count);
  // The device's settings, as the server left them.
  termios DeviceSettings();

  // Runs the event loop until pred holds, or kGuardMs went by.
  static bool PumpLong(const std::function<bool()>& pred);
  // Runs the event loop for about `ms` (for "nothing happens" checks).
  static void PumpFor(int ms);
  // Descriptors this process has open.
  static int OpenDescriptors();

  demo::Ser2netServer server_;
};

// How a server of the test's own behaves on one connection.
enum class Manner {
  Confirms,         // agrees and confirms every setting as asked
  Silent,           // accepts and never says a word
  AgreesOnly,       // agrees, then answers nothing
  GoesQuiet,        // agrees, confirms the settings the open sends, then answers nothing
  RefusesXonXoff,   // agrees, confirms every setting but XON/XOFF, which it answers with none
  RefusesOption,    // answers DONT COM-PORT-OPTION, and stays
  WontOption,       // answers WONT COM-PORT-OPTION, then closes
  ClosesAtOnce,     // accepts and closes
  SpeaksNoTelnet,   // a raw TCP port: sends the device's bytes, never a Telnet command
  TelnetOnly,       // speaks Telnet (DO BINARY), never of the COM-PORT-OPTION
};
// The settings an open sends: speed, size, parity, stop bits, flow control.
inline constexpr int kOpenSettings = 5;

// A Telnet server on loopback in a thread of its own, one connection at a
// time: the n-th behaves as the n-th manner (the last for all after).
class OddServer {
 public:
  explicit OddServer(std::vector<Manner> manners);
  ~OddServer();
  OddServer(const OddServer&) = delete;
  OddServer& operator=(const OddServer&) = delete;

  int port() const { return port_; }
  // "rfc2217:127.0.0.1:PORT" (or with another prefix, "tcp:").
  std::string PortLine(const char* prefix = "rfc2217:") const;
  // Connections accepted so far.
  int accepted() const { return accepted_; }
  // COM-PORT-OPTION commands received on the current connection.
  int commands() const { return commands_; }
  // Those commands, each as its command byte and value, in order.
  struct Command {
    int command;
    std::uint32_t value;
  };
  std::vector<Command> Received();
  // Every byte received on the current connection.
  std::string Raw();
  // Sends bytes on the current connection as they are.
  void Send(const std::string& bytes);
  // Ends the current connection from the server's side.
  void Drop();

 private:
  void Serve();
  void ServeOne(int conn, Manner manner);
  void AnswerSettings(int conn, Manner manner, std::string& in, int* answered);

  std::vector<Manner> manners_;
  int listener_ = -1;
  int port_ = 0;
  std::mutex lock_;
  int conn_ = -1;                   // the lock's
  std::vector<Command> received_;   // the lock's
  std::string raw_;                 // the lock's
  std::atomic<int> accepted_{0};
  std::atomic<int> commands_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}   // namespace net_test
