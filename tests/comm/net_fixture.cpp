// The network port tests' fixture and the test's own Telnet servers
// (net_fixture.h).
#include "tests/comm/net_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/comm.h"

namespace net_test {

namespace {

// Longest sleep of one pass in PumpLong and PumpFor, so a condition or the clock is looked at
// about every 10 ms even when nothing else happens.
constexpr int kRoundMs = 10;

}   // namespace

// The loop ends on 0xFF and the tail puts FF 00 FF FF 00 after it, so single and doubled 0xFF,
// Telnet's IAC, both occur next to zeros. The tail needs its explicit length 5: taken as a C
// string it would end at the first zero.
std::string AllBytesButFlowControl() {
  std::string s;
  for (int b = 0; b < 256; ++b) {
    if (b != kXon && b != kXoff) s.push_back(static_cast<char>(b));
  }
  return s + std::string("\xff\x00\xff\xff\x00", 5);
}

std::string FormName(const ::testing::TestParamInfo<Form>& form) { return form.param.name; }

// ---------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------
void NetTest::TearDown() {
  // The server goes first, as it was started on the pseudo-terminal that belongs to the base
  // fixture.
  server_.Stop();
  CommTest::TearDown();
}

void NetTest::StartServer(demo::Ser2netForm form) {
  MakeDeviceRaw();
  std::string error;
  ASSERT_TRUE(server_.Start(form, pty_.slave, &error)) << error;
  WritePorts({"COM5=" + server_.PortLine()});
}

// The settings belong to the terminal, not to the descriptor, so they stay in force after the
// close here. Raw mode keeps the line from echoing or translating bytes.
void NetTest::MakeDeviceRaw() {
  const int fd = open(pty_.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  cfmakeraw(&t);
  cfsetspeed(&t, kServerSpeed);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
  close(fd);
}

// Returns what came, which may be more than count, or less if PumpUntil gives up first.
std::string NetTest::ReadPort(int id, std::size_t count) {
  std::string got;
  char buf[2000];
  PumpUntil([&] {
    for (;;) {
      const int n = ReadComm(id, buf, sizeof buf);
      if (n == 0) break;
      // A negative result still carries data: -5 means five bytes were read with an error pending.
      got.append(buf, static_cast<std::size_t>(n < 0 ? -n : n));
      if (n < 0) break;
    }
    return got.size() >= count;
  });
  return got;
}

// Uses EXPECT, since ASSERT cannot return from a function with a value; on failure the caller gets
// zeroed settings.
termios NetTest::DeviceSettings() {
  termios t{};
  const int fd = open(pty_.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  if (fd >= 0) {
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
  }
  return t;
}

bool NetTest::PumpLong(const std::function<bool()>& pred) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    // The condition is asked once more at the guard, as the last pass may have made it true.
    if (t.elapsed() > kGuardMs) return pred();
    // Without this timer WaitForMoreEvents could sleep past the guard when no event comes.
    QTimer::singleShot(kRoundMs, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void NetTest::PumpFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QTimer::singleShot(kRoundMs, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// The count includes the descriptor that reads the directory itself, so compare two counts rather
// than trust one alone.
int NetTest::OpenDescriptors() {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// The test's own servers
// ---------------------------------------------------------------------------
OddServer::OddServer(std::vector<Manner> manners) : manners_(std::move(manners)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listener_, 4);
  // Bound to port 0, the listener got a free port from the kernel; only now can it be asked which.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

OddServer::~OddServer() {
  // Set before the shutdowns: a connection accepted too late for Drop then sees it before waiting
  // in recv. The listener is closed only after the join, while no thread can still use its number.
  done_ = true;
  shutdown(listener_, SHUT_RDWR);
  Drop();
  thread_.join();
  close(listener_);
}

std::string OddServer::PortLine(const char* prefix) const {
  return std::string(prefix) + kLoopback + ":" + std::to_string(port_);
}

std::string OddServer::Raw() {
  std::lock_guard<std::mutex> held(lock_);
  return raw_;
}

void OddServer::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> held(lock_);
  if (conn_ >= 0) send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void OddServer::Drop() {
  std::lock_guard<std::mutex> held(lock_);
  // Only shut down, which ends the recv in ServeOne; the serving thread does the closing.
  if (conn_ >= 0) shutdown(conn_, SHUT_RDWR);
}

// Holds the commands of the latest connection only, as Serve clears the list at each accept.
std::vector<OddServer::Command> OddServer::Received() {
  std::lock_guard<std::mutex> held(lock_);
  return received_;
}

void OddServer::Serve() {
  while (!done_) {
    const int conn = accept(listener_, nullptr, nullptr);
    if (conn < 0) return;
    // With two manners the connections get the first, the second, then the second again.
    const Manner manner = manners_[std::min<std::size_t>(accepted_, manners_.size() - 1)];
    {
      std::lock_guard<std::mutex> held(lock_);
      conn_ = conn;
      received_.clear();
      raw_.clear();
    }
    commands_ = 0;
    ++accepted_;
    ServeOne(conn, manner);
    // Closing and forgetting under one lock keeps Send and Drop from using a closed descriptor.
    std::lock_guard<std::mutex> held(lock_);
    close(conn);
    conn_ = -1;
  }
}

namespace {

// What each manner says first, and whether it closes then.
struct Opening {
  Manner manner;
  const char* bytes;
  // Given apart from the bytes because an opening may contain a zero, as DO BINARY does.
  std::size_t size;
  bool closes;
};
constexpr Opening kOpenings[] = {
    {Manner::Confirms, "\xff\xfd\x2c", 3, false},   // IAC DO COM-PORT-OPTION
    {Manner::AgreesOnly, "\xff\xfd\x2c", 3, false},
    {Manner::GoesQuiet, "\xff\xfd\x2c", 3, false},
    {Manner::RefusesXonXoff, "\xff\xfd\x2c", 3, false},
    {Manner::Silent, "", 0, false},
    {Manner::RefusesOption, "\xff\xfe\x2c", 3, false},   // IAC DONT COM-PORT-OPTION
    {Manner::WontOption, "\xff\xfc\x2c", 3, true},       // IAC WONT COM-PORT-OPTION
    {Manner::ClosesAtOnce, "", 0, true},
    {Manner::SpeaksNoTelnet, "$30$34\r", 7, false},
    {Manner::TelnetOnly, "\xff\xfd\x00", 3, false},   // IAC DO BINARY
};

}   // namespace

void OddServer::ServeOne(int conn, Manner manner) {
  for (const Opening& o : kOpenings) {
    if (o.manner != manner) continue;
    if (o.size > 0) send(conn, o.bytes, o.size, MSG_NOSIGNAL);
    if (o.closes) return;
  }
  // Kept across receives, so a command split between two of them is still found whole.
  std::string in;
  int answered = 0;
  unsigned char buf[512];
  while (!done_) {
    const ssize_t n = recv(conn, buf, sizeof buf, 0);
    if (n <= 0) return;
    in.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    {
      std::lock_guard<std::mutex> held(lock_);
      raw_.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    AnswerSettings(conn, manner, in, &answered);
  }
}

// Each complete IAC SB 44 command value IAC SE is answered with the same
// value, as a server that took it does (or not at all, or refusing).
void OddServer::AnswerSettings(int conn, Manner manner, std::string& in, int* answered) {
  for (;;) {
    const std::size_t start = in.find("\xff\xfa\x2c");
    if (start == std::string::npos) return;
    const std::size_t end = in.find("\xff\xf0", start);
    if (end == std::string::npos) return;
    std::string sb = in.substr(start, end + 2 - start);
    // Also discards whatever stood before the command, such as option negotiation.
    in.erase(0, end + 2);
    Command c{static_cast<unsigned char>(sb[3]), 0};
    // Big-endian, stopping before IAC SE: 00 00 25 80 gives 0x2580, that is 9600.
    for (std::size_t i = 4; i + 2 < sb.size(); ++i) {
      c.value = (c.value << 8) | static_cast<unsigned char>(sb[i]);
      if (static_cast<unsigned char>(sb[i]) == 0xff) ++i;   // IAC IAC: one 0xFF
    }
    {
      std::lock_guard<std::mutex> held(lock_);
      received_.push_back(c);
    }
    ++commands_;
    if (manner != Manner::Confirms && manner != Manner::GoesQuiet &&
        manner != Manner::RefusesXonXoff) {
      continue;
    }
    // Commands past the first kOpenSettings answers are still recorded, but get no reply.
    if (manner == Manner::GoesQuiet && *answered == kOpenSettings) continue;
    ++*answered;
    constexpr char kSetControlAnswer = 105, kXonXoff = 2, kNone = 1;
    // An RFC 2217 server answers with the command's number plus 100, so SET-CONTROL, 5, becomes
    // 105.
    sb[3] = static_cast<char>(sb[3] + 100);
    if (manner == Manner::RefusesXonXoff && sb[3] == kSetControlAnswer && sb[4] == kXonXoff) {
      sb[4] = kNone;
    }
    send(conn, sb.data(), sb.size(), MSG_NOSIGNAL);
  }
}

}   // namespace net_test
