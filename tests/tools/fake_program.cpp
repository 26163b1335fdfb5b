// A stand-in for Tellurix that the demo host starts in its tests. It finds
// COM2 the way the program does (WIN.INI in $TLRX_WINDIR), checks TLRX.INI,
// and then behaves as $DEMO_FAKE_MODE says:
//   answer  read the first line, send switch 61 pressed and released and
//           key 65, and wait for the lamp of switch 61 to be switched on
//   reopen  read the first line, close the port, open it again and wait for
//           the picture to start again with a clear
//   linger  open the port and wait to be told to end
//   exit7   end at once with status 7
// Exit status 0 when all went as expected; 3 and up say what did not.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kNoSetting = 3, kNoFirstLine = 4, kNoAnswer = 5, kNoPicture = 6;
constexpr int kWaitMs = 10000;

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string IniValue(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

int OpenPort(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  tcflush(fd, TCIFLUSH);
  return fd;
}

// The next line up to its CR, "" after kWaitMs without one.
std::string ReadLine(int fd) {
  std::string line;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) return std::string();
    line.push_back(c);
    if (c == '\r') {
      if (line == "\r") {   // a bare line end carries nothing
        line.clear();
        continue;
      }
      return line;
    }
  }
  return std::string();
}

bool WaitForLine(int fd, const std::string& wanted) {
  for (;;) {
    const std::string line = ReadLine(fd);
    if (line.empty()) return false;
    if (line == wanted) return true;
  }
}

void Send(int fd, const char* line) {
  const ssize_t n = write(fd, line, std::strlen(line));
  (void)n;
}

}   // namespace

int main() {
  const char* mode_env = std::getenv("DEMO_FAKE_MODE");
  const std::string mode = mode_env != nullptr ? mode_env : "answer";
  if (mode == "exit7") return 7;
  const char* windir = std::getenv("TLRX_WINDIR");
  if (windir == nullptr) return kNoSetting;
  const std::string win_ini = "\n" + ReadFile(std::string(windir) + "/WIN.INI");
  const std::string tlrx_ini = "\n" + ReadFile(std::string(windir) + "/TLRX.INI");
  const std::string port = IniValue(win_ini, "COM2");
  if (win_ini.find("\n[ports]\n") == std::string::npos || port.empty() ||
      tlrx_ini.find("\n[Brenmark Tellurix]\n") == std::string::npos ||
      IniValue(tlrx_ini, "Port") != "2" || IniValue(tlrx_ini, "ShowButtons") != "1") {
    return kNoSetting;
  }
  std::printf("fake windir %s\n", windir);
  std::fflush(stdout);
  int fd = OpenPort(port);
  if (fd < 0) return kNoSetting;

  if (mode == "linger") {
    for (;;) pause();
  }
  if (ReadLine(fd) != "$30 $34 \r") return kNoFirstLine;
  if (mode == "reopen") {
    close(fd);
    usleep(500 * 1000);
    fd = OpenPort(port);
    if (fd < 0 || !WaitForLine(fd, "$30 $34 \r")) return kNoPicture;
    return 0;
  }
  Send(fd, "$37 $20 $41 $61 $5d $42 \r");                             // switch 61 pressed
  Send(fd, "$37 $20 $42 $61 $5d $42 \r");                             // switch 61 released
  Send(fd, "$37 $20 $45 $62 $41 $42 \r");                             // key 65
  if (!WaitForLine(fd, "$37 $20 $41 $61 $5c \r")) return kNoAnswer;   // lamp 60 on
  return 0;
}
