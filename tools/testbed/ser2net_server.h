// A real ser2net on loopback, serving one serial device (in the tests and
// benchmarks, a pseudo-terminal's slave standing in for the host device's
// line) on a free TCP port, for the network forms of a port: "tcp:" through
// ser2net's raw accepter, "rfc2217:" through its telnet(rfc2217) accepter.
//
// POSIX only, no Qt. ser2net runs in the foreground as a child, with its
// configuration on the command line, and is stopped with SIGTERM. Its
// configuration gives the device 9600 baud, 8N1, no flow control.
#pragma once

#include <sys/types.h>

#include <string>

namespace demo {

enum class Ser2netForm {
  Raw,       // bytes passed unchanged; the device's settings are the configuration's
  Rfc2217,   // Telnet with the COM-PORT-OPTION: the client sets the device
};

class Ser2netServer {
 public:
  Ser2netServer() = default;
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;
  ~Ser2netServer();

  // Starts ser2net for `device` and waits (up to kSer2netStartWait) until
  // it listens on 127.0.0.1:port(). False, with the reason in `error`, when
  // ser2net is missing, ends, or never listens.
  bool Start(Ser2netForm form, const std::string& device, std::string* error);
  // Stops it (SIGTERM) and waits for it; its connections drop. Idempotent.
  void Stop();
  // Starts it again as it was last started, on the same TCP port (a server
  // that comes back). False, with the reason, as for Start.
  bool Restart(std::string* error);

  int port() const { return port_; }
  // The [ports] value that reaches the device through this server.
  std::string PortLine() const;

 private:
  bool Launch(std::string* error);   // ser2net for form_, device_ on port_

  Ser2netForm form_ = Ser2netForm::Raw;
  std::string device_;
  pid_t pid_ = -1;
  int port_ = -1;
};

// A TCP port on 127.0.0.1 that nothing listened on as we looked, or -1.
int FreeLoopbackPort();

}   // namespace demo
