// The RFC 2217 transport, "rfc2217:HOST:PORT": a Telnet connection with the
// COM-PORT-OPTION, to a server that drives a real serial line (ser2net's
// telnet(rfc2217) accepter, or a device server box).
//
// Both ways the data is Telnet's: a 0xFF data byte travels as IAC IAC.
// We offer the COM-PORT-OPTION and binary transmission both ways, agree to
// suppress-go-ahead and refuse every other option. The port opens once the
// server has agreed to the COM-PORT-OPTION. Settings go to the server:
// tcsetattr sends the speed, data size, parity, stop bits and flow control
// that differ from those it last confirmed, and succeeds only when every
// one is confirmed with the value asked for within kNetConfirmWait. The
// modem lines DTR and RTS are sent and not waited for (a server whose line
// has none, such as a pseudo-terminal, does not answer). Flow control is
// the server's; the server's FLOWCONTROL-SUSPEND holds our output until
// its FLOWCONTROL-RESUME.
//
// A server that refuses the option before the port opens (DONT or WONT
// COM-PORT-OPTION) does not speak RFC 2217, and the open fails saying so.
// One that ends it later (DONT) ends the option, not the connection: the
// line carries on as plain Telnet, our settings and modem lines stay our
// own from then on, and the port says once that the server no longer takes
// them. A server that asks for the option again (DO) gets it again.
#include <sys/ioctl.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/serial/net/comm_net.h"

namespace {

// Telnet (RFC 854) commands and the options we speak of.
constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr unsigned char kSb = 250, kSe = 240;
constexpr unsigned char kOptBinary = 0, kOptSga = 3, kOptComPort = 44;
// The longest subnegotiation we keep: option, command and a 4-byte value,
// with room to spare. A longer one (no server of ours sends one) is cut
// there, so a server that never ends it cannot grow our memory.
constexpr std::size_t kMaxSubnegotiation = 16;

// COM-PORT-OPTION commands, client to server; the server answers with the
// same command plus kServerOffset.
enum ComCommand : unsigned char {
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kFlowSuspend = 8,
  kFlowResume = 9,
};
constexpr unsigned char kServerOffset = 100;
constexpr int kSettingCommands = kSetControl + 1;   // indexed by command, 1..5

// SET-CONTROL values.
constexpr std::uint32_t kFlowNone = 1, kFlowXonXoff = 2, kFlowHardware = 3;
constexpr std::uint32_t kDtrOn = 8, kDtrOff = 9, kRtsOn = 11, kRtsOff = 12;
// SET-PARITY values, by our parity: none, odd, even, mark, space.
constexpr std::uint32_t kParityNone = 1, kParityOdd = 2, kParityEven = 3, kParityMark = 4,
                        kParitySpace = 5;
constexpr std::uint32_t kStopOne = 1, kStopTwo = 2;

struct SpeedRow {
  speed_t speed;
  std::uint32_t rate;
};
constexpr SpeedRow kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

struct Answer {
  bool asked = false;
  bool answered = false;
  std::uint32_t want = 0;
  std::uint32_t got = 0;
};

enum class Parse { Data, AfterIac, AfterWill, AfterWont, AfterDo, AfterDont, Sub, SubIac };

struct Telnet {
  Parse state = Parse::Data;
  std::string sub;                                  // a subnegotiation's bytes, unescaped
  std::array<bool, 256> sentDo{}, sentWill{};       // what we have said we do
  std::array<bool, 256> sentDont{}, sentWont{};     // what we refused, once each
  std::array<Answer, kSettingCommands> answers{};   // for the settings in flight
  std::array<bool, kSettingCommands> confirmed{};
  std::array<std::uint32_t, kSettingCommands> confirmedValue{};
  termios asking{};   // the settings in flight
};

Telnet& state(NetLine& l) { return *static_cast<Telnet*>(l.protocolState); }

void say(NetLine& l, unsigned char verb, unsigned char option) {
  l.toServer.push_back(static_cast<char>(kIac));
  l.toServer.push_back(static_cast<char>(verb));
  l.toServer.push_back(static_cast<char>(option));
}

// IAC SB COM-PORT-OPTION command value IAC SE, the value's bytes escaped.
void sendCommand(NetLine& l, unsigned char command, std::uint32_t value, int bytes) {
  std::string s = {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kOptComPort),
                   static_cast<char>(command)};
  for (int i = bytes - 1; i >= 0; --i) {
    const auto b = static_cast<unsigned char>(value >> (8 * i));
    s.push_back(static_cast<char>(b));
    if (b == kIac) s.push_back(static_cast<char>(kIac));
  }
  s.push_back(static_cast<char>(kIac));
  s.push_back(static_cast<char>(kSe));
  l.toServer += s;
}

bool agreeable(unsigned char option, bool theyDoIt) {
  if (option == kOptBinary || option == kOptSga) return true;
  return !theyDoIt && option == kOptComPort;   // we do the COM-PORT-OPTION; the server never does
}

// Before the port opens: a server without the option is no serial port.
void refuse(NetLine& l) {
  l.refusal = kNetErrRefused;
  l.gone = true;
}

// The server asks for the option: at the start, or again after it ended it.
void takeUpOption(NetLine& l) {
  Telnet& t = state(l);
  if (l.settingsEnded) {
    t.confirmed = {};   // whatever it had then, the next settings go whole
    l.settingsEnded = false;
  }
  l.ready = true;
}

// Mid-session: no answer comes any more, and no FLOWCONTROL-RESUME.
void endOption(NetLine& l) {
  l.settingsEnded = true;
  l.serverHolds = false;
}

void negotiate(NetLine& l, Parse verb, unsigned char option) {
  Telnet& t = state(l);
  switch (verb) {
    case Parse::AfterWill:   // the server offers to do it
      if (agreeable(option, true)) {
        if (!t.sentDo[option]) say(l, kDo, option);
        t.sentDo[option] = true;
      } else if (!t.sentDont[option]) {
        // Refused once: a server that keeps offering gets no stream of answers.
        say(l, kDont, option);
        t.sentDont[option] = true;
      }
      break;
    case Parse::AfterWont:
      if (option == kOptComPort && !l.ready) refuse(l);
      if (t.sentDo[option]) say(l, kDont, option);
      t.sentDo[option] = false;
      break;
    case Parse::AfterDo:   // the server asks us to do it
      if (agreeable(option, false)) {
        if (!t.sentWill[option]) say(l, kWill, option);
        t.sentWill[option] = true;
        if (option == kOptComPort) takeUpOption(l);
      } else if (!t.sentWont[option]) {
        say(l, kWont, option);
        t.sentWont[option] = true;
      }
      break;
    case Parse::AfterDont:
      if (option == kOptComPort) {
        if (l.ready) {
          endOption(l);
        } else {
          refuse(l);
        }
      }
      if (t.sentWill[option]) say(l, kWont, option);
      t.sentWill[option] = false;
      break;
    default: break;
  }
}

void subnegotiation(NetLine& l) {
  Telnet& t = state(l);
  const std::string& s = t.sub;
  if (s.size() < 2 || static_cast<unsigned char>(s[0]) != kOptComPort) return;
  const auto command = static_cast<unsigned char>(s[1]);
  if (command == kFlowSuspend + kServerOffset) {
    l.serverHolds = true;
    return;
  }
  if (command == kFlowResume + kServerOffset) {
    l.serverHolds = false;
    return;
  }
  if (command <= kServerOffset || command - kServerOffset >= kSettingCommands) return;
  const int which = command - kServerOffset;
  std::uint32_t value = 0;
  for (std::size_t i = 2; i < s.size(); ++i)
    value = (value << 8) | static_cast<unsigned char>(s[i]);
  // SET-CONTROL answers modem line requests too; only flow values answer a setting.
  if (which == kSetControl && value > kFlowHardware) return;
  Answer& a = t.answers[which];
  if (!a.asked || a.answered) return;
  a.answered = true;
  a.got = value;
}

void start(NetLine& l) {
  l.protocolState = new Telnet;
  l.freeState = [](void* p) { delete static_cast<Telnet*>(p); };
  Telnet& t = state(l);
  for (unsigned char option : {kOptComPort, kOptBinary, kOptSga}) {
    say(l, kWill, option);
    t.sentWill[option] = true;
  }
  for (unsigned char option : {kOptBinary, kOptSga}) {
    say(l, kDo, option);
    t.sentDo[option] = true;
  }
}

void fromServer(NetLine& l, const unsigned char* bytes, std::size_t n) {
  Telnet& t = state(l);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = bytes[i];
    switch (t.state) {
      case Parse::Data:
        if (b == kIac) {
          t.state = Parse::AfterIac;
        } else {
          l.toProgram.push_back(static_cast<char>(b));
        }
        break;
      case Parse::AfterIac:
        t.state = Parse::Data;
        if (b != kIac) l.heard = true;   // a Telnet command: the server speaks Telnet
        if (b == kIac) {
          l.toProgram.push_back(static_cast<char>(b));
        } else if (b == kWill) {
          t.state = Parse::AfterWill;
        } else if (b == kWont) {
          t.state = Parse::AfterWont;
        } else if (b == kDo) {
          t.state = Parse::AfterDo;
        } else if (b == kDont) {
          t.state = Parse::AfterDont;
        } else if (b == kSb) {
          t.sub.clear();
          t.state = Parse::Sub;
        }   // other commands (NOP, GA, ...) carry nothing for us
        break;
      case Parse::AfterWill:
      case Parse::AfterWont:
      case Parse::AfterDo:
      case Parse::AfterDont:
        negotiate(l, t.state, b);
        t.state = Parse::Data;
        break;
      case Parse::Sub:
        if (b == kIac) {
          t.state = Parse::SubIac;
        } else {
          if (t.sub.size() < kMaxSubnegotiation) t.sub.push_back(static_cast<char>(b));
        }
        break;
      case Parse::SubIac:
        if (b == kSe) {
          subnegotiation(l);
          t.state = Parse::Data;
        } else {
          // IAC IAC: a 0xFF of the value.
          if (t.sub.size() < kMaxSubnegotiation) t.sub.push_back(static_cast<char>(b));
          t.state = Parse::Sub;
        }
        break;
    }
  }
}

void fromProgram(NetLine& l, const unsigned char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    l.toServer.push_back(static_cast<char>(bytes[i]));
    if (bytes[i] == kIac) l.toServer.push_back(static_cast<char>(kIac));
  }
}

int rfc2217Open(const char* path, int /*flags*/) {
  return comm_net_open(&kRfc2217Protocol, path + sizeof "rfc2217:" - 1);
}

// The value of each setting command for these settings; false when the
// speed has no rate we can name.
bool settingValues(const termios& t, std::array<std::uint32_t, kSettingCommands>* v) {
  const speed_t speed = cfgetospeed(&t);
  std::uint32_t rate = 0;
  for (const SpeedRow& r : kSpeeds) {
    if (r.speed == speed) rate = r.rate;
  }
  if (rate == 0) return false;
  (*v)[kSetBaudRate] = rate;
  constexpr struct {
    tcflag_t size;
    std::uint32_t bits;
  } kSizes[] = {{CS5, 5}, {CS6, 6}, {CS7, 7}, {CS8, 8}};
  for (const auto& s : kSizes) {
    if ((t.c_cflag & CSIZE) == s.size) (*v)[kSetDataSize] = s.bits;
  }
  std::uint32_t parity = kParityNone;
  if ((t.c_cflag & PARENB) != 0) {
    const bool odd = (t.c_cflag & PARODD) != 0;
    if ((t.c_cflag & CMSPAR) != 0) {
      parity = odd ? kParityMark : kParitySpace;
    } else {
      parity = odd ? kParityOdd : kParityEven;
    }
  }
  (*v)[kSetParity] = parity;
  (*v)[kSetStopSize] = (t.c_cflag & CSTOPB) != 0 ? kStopTwo : kStopOne;
  std::uint32_t flow = kFlowNone;
  if ((t.c_cflag & CRTSCTS) != 0) {
    flow = kFlowHardware;
  } else if ((t.c_iflag & (IXON | IXOFF)) != 0) {
    flow = kFlowXonXoff;
  }
  (*v)[kSetControl] = flow;
  return true;
}

bool allAnswered(NetLine& l) {
  if (l.settingsEnded) return true;   // nothing more will come
  for (const Answer& a : state(l).answers) {
    if (a.asked && !a.answered) return false;
  }
  return true;
}

// Asks for the settings that differ from those the server last confirmed.
bool beginSettings(NetLine& l, const termios& t) {
  std::array<std::uint32_t, kSettingCommands> want{};
  if (!settingValues(t, &want)) {
    errno = EINVAL;
    return false;
  }
  Telnet& s = state(l);
  constexpr int kValueBytes[kSettingCommands] = {0, 4, 1, 1, 1, 1};
  for (int c = kSetBaudRate; c <= kSetControl; ++c) {
    s.answers[c] = Answer{};
    if (l.settingsEnded) continue;   // kept as ours: the server takes none
    if (s.confirmed[c] && s.confirmedValue[c] == want[c]) continue;
    s.answers[c].asked = true;
    s.answers[c].want = want[c];
    sendCommand(l, static_cast<unsigned char>(c), want[c], kValueBytes[c]);
  }
  s.asking = t;
  return true;
}

// Succeeds only when every setting asked for was confirmed with the value
// asked for, or once the server takes no settings at all.
int settingsOutcome(NetLine& l, bool final) {
  if (!final && !allAnswered(l) && !l.gone) return kNetPending;
  Telnet& s = state(l);
  if (l.settingsEnded) {
    s.answers = {};
    l.settings = s.asking;
    return 0;
  }
  const bool answered = allAnswered(l);
  bool agreed = answered;
  for (int c = kSetBaudRate; c <= kSetControl; ++c) {
    Answer& a = s.answers[c];
    if (!a.asked) continue;
    const bool ok = a.answered && a.got == a.want;
    s.confirmed[c] = ok;
    s.confirmedValue[c] = a.got;
    agreed = agreed && ok;
    a = Answer{};
  }
  if (!agreed) return answered ? EINVAL : ETIMEDOUT;
  l.settings = s.asking;
  return 0;
}

int rfc2217SetAttr(int fd, int /*when*/, const termios* t) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + kNetConfirmWait;
  std::unique_lock<std::mutex> held(l->lock);
  if (!beginSettings(*l, *t)) return -1;
  held.unlock();
  comm_net_wake(*l);
  held.lock();
  comm_net_wait(*l, held, deadline, allAnswered);
  const int outcome = settingsOutcome(*l, true);
  if (outcome != 0) {
    errno = outcome;
    return -1;
  }
  return 0;
}

int rfc2217Ioctl(int fd, unsigned long request, void* arg) {
  if (request != TIOCMBIS && request != TIOCMBIC) return comm_net_ioctl(fd, request, arg);
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  const int lines = *static_cast<const int*>(arg);
  const bool on = request == TIOCMBIS;
  {
    std::lock_guard<std::mutex> held(l->lock);
    if (l->settingsEnded) return 0;   // the server takes no modem lines either
    if ((lines & TIOCM_DTR) != 0) sendCommand(*l, kSetControl, on ? kDtrOn : kDtrOff, 1);
    if ((lines & TIOCM_RTS) != 0) sendCommand(*l, kSetControl, on ? kRtsOn : kRtsOff, 1);
  }
  comm_net_wake(*l);
  return 0;
}

}   // namespace

const NetProtocol kRfc2217Protocol = {
    "rfc2217:", start,         fromServer,      fromProgram,
    nullptr,    beginSettings, settingsOutcome, /*confirms*/ true};

const CommDeviceOps kRfc2217DeviceOps = {
    .name = "rfc2217",
    .open = rfc2217Open,
    .close = comm_net_close,
    .read = comm_net_read,
    .write = comm_net_write,
    .fstat = comm_net_fstat,
    .tcgetattr = comm_net_tcgetattr,
    .tcsetattr = rfc2217SetAttr,
    .tcflush = comm_net_tcflush,
    .tcflow = comm_net_tcflow,
    .flock = comm_net_flock,
    .ioctl = rfc2217Ioctl,
    .poll = comm_net_poll,
};
