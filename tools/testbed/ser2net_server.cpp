// Starts and stops a real ser2net on loopback (ser2net_server.h).
#include "tools/testbed/ser2net_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace demo {

namespace {

// ser2net needs well under a second to listen; this is the most we wait.
constexpr std::chrono::seconds kSer2netStartWait{10};
constexpr std::chrono::milliseconds kPollStep{10};
// ser2net ends within milliseconds of SIGTERM; one that is still there after
// this (a SIGTERM that came while it was starting was seen to be lost, and
// the test then waited for ever) is killed.
constexpr std::chrono::seconds kSer2netStopWait{3};
// The device's line in the configuration. The raw form leaves the device at
// this; the RFC 2217 form changes it on the client's request.
constexpr const char kDeviceLine[] = "9600n81,local";
constexpr const char kTcpListen[] = "0A";   // the LISTEN state in /proc/net/tcp

// True when /proc/net/tcp shows a socket listening on 127.0.0.1:port.
bool listening(int port) {
  std::ifstream f("/proc/net/tcp");
  std::string line;
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string slot, local, remote, state;
    in >> slot >> local >> remote >> state;
    if (local == want && state == kTcpListen) return true;
  }
  return false;
}

}   // namespace

int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  close(s);
  return ok ? ntohs(a.sin_port) : -1;
}

Ser2netServer::~Ser2netServer() { Stop(); }

bool Ser2netServer::Start(Ser2netForm form, const std::string& device, std::string* error) {
  Stop();
  form_ = form;
  device_ = device;
  port_ = FreeLoopbackPort();
  if (port_ < 0) {
    *error = "no free loopback port";
    return false;
  }
  return Launch(error);
}

bool Ser2netServer::Restart(std::string* error) {
  Stop();
  if (port_ < 0) {
    *error = "never started";
    return false;
  }
  return Launch(error);
}

bool Ser2netServer::Launch(std::string* error) {
  // One connection; '#' stands for a newline in a configuration given with -Y.
  const char* accepter = form_ == Ser2netForm::Raw ? "tcp" : "telnet(rfc2217),tcp";
  const std::string yaml = std::string("connection: &dev#  accepter: ") + accepter + ",127.0.0.1," +
                           std::to_string(port_) + "#  connector: serialdev," + device_ + "," +
                           kDeviceLine;
  pid_ = fork();
  if (pid_ < 0) {
    *error = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // -n: stay in the foreground; -u: no UUCP lock files.
    execlp("ser2net", "ser2net", "-n", "-u", "-Y", yaml.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kSer2netStartWait;
  while (!listening(port_)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                   ? "ser2net is not installed (scripts/setup-deps.sh)"
                   : "ser2net ended at start-up";
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      *error = "ser2net does not listen";
      return false;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

void Ser2netServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kSer2netStopWait;
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  pid_ = -1;
}

std::string Ser2netServer::PortLine() const {
  return std::string(form_ == Ser2netForm::Raw ? "tcp" : "rfc2217") +
         ":127.0.0.1:" + std::to_string(port_);
}

}   // namespace demo
