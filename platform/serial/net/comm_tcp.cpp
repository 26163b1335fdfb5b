// The raw TCP transport, "tcp:HOST:PORT": the server (ser2net in raw mode,
// or a serial device server box) passes bytes to and from its serial line
// unchanged, and the line's speed, size and parity are the server's own
// configuration. XON/XOFF is ours, done here as the terminal driver does it
// for a local port: with IXON a stop character from the host holds our
// output until a start character, and both are taken out of the received
// data; with IXOFF we send the stop character when the bytes waiting for the
// program pass kXoffAt, and the start character once they are down to kXonAt.
#include <cerrno>

#include "platform/serial/net/comm_net.h"

namespace {

// Thresholds on the bytes waiting for the program, against the 4096-byte
// receive queue a local port has: stop with a quarter of it still free
// (for what is on its way across the network), start again at a quarter.
constexpr std::size_t kXoffAt = 3072;
constexpr std::size_t kXonAt = 1024;

struct TcpFlow {
  bool stopSent = false;   // we sent the stop character and not yet the start
};

TcpFlow& flow(NetLine& l) { return *static_cast<TcpFlow*>(l.protocolState); }

void start(NetLine& l) {
  l.protocolState = new TcpFlow;
  l.freeState = [](void* p) { delete static_cast<TcpFlow*>(p); };
  l.ready = true;
}

void fromServer(NetLine& l, const unsigned char* bytes, std::size_t n) {
  const bool ixon = (l.settings.c_iflag & IXON) != 0;
  const unsigned char stop = l.settings.c_cc[VSTOP];
  const unsigned char start = l.settings.c_cc[VSTART];
  for (std::size_t i = 0; i < n; ++i) {
    if (ixon && bytes[i] == stop) {
      l.serverHolds = true;
    } else if (ixon && bytes[i] == start) {
      l.serverHolds = false;
    } else {
      l.toProgram.push_back(static_cast<char>(bytes[i]));
    }
  }
}

void fromProgram(NetLine& l, const unsigned char* bytes, std::size_t n) {
  l.toServer.append(reinterpret_cast<const char*>(bytes), n);
}

void afterRound(NetLine& l, std::size_t waiting) {
  TcpFlow& f = flow(l);
  const bool ixoff = (l.settings.c_iflag & IXOFF) != 0;
  if (ixoff && !f.stopSent && waiting >= kXoffAt) {
    l.urgent.push_back(static_cast<char>(l.settings.c_cc[VSTOP]));
    f.stopSent = true;
  } else if (f.stopSent && (waiting <= kXonAt || !ixoff)) {
    l.urgent.push_back(static_cast<char>(l.settings.c_cc[VSTART]));
    f.stopSent = false;
  }
  l.wakeOnRead = f.stopSent;   // a read may bring the count down to kXonAt
}

// Only the flow control of the settings matters here; the rest is kept to
// be reported back. Nothing to wait for.
bool beginSettings(NetLine& l, const termios& t) {
  l.settings = t;
  if ((t.c_iflag & IXON) == 0) l.serverHolds = false;
  return true;
}

int settingsOutcome(NetLine& /*line*/, bool /*final*/) { return 0; }

int tcpOpen(const char* path, int /*flags*/) {
  return comm_net_open(&kTcpProtocol, path + sizeof "tcp:" - 1);
}

int tcpSetAttr(int fd, int /*when*/, const termios* t) {
  NetLine* l = comm_net_line(fd);
  if (l == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  {
    std::lock_guard<std::mutex> held(l->lock);
    beginSettings(*l, *t);
  }
  comm_net_wake(*l);
  return 0;
}

}   // namespace

const NetProtocol kTcpProtocol = {"tcp:",     start,         fromServer,      fromProgram,
                                  afterRound, beginSettings, settingsOutcome, /*confirms*/ false};

const CommDeviceOps kTcpDeviceOps = {
    .name = "tcp",
    .open = tcpOpen,
    .close = comm_net_close,
    .read = comm_net_read,
    .write = comm_net_write,
    .fstat = comm_net_fstat,
    .tcgetattr = comm_net_tcgetattr,
    .tcsetattr = tcpSetAttr,
    .tcflush = comm_net_tcflush,
    .tcflow = comm_net_tcflow,
    .flock = comm_net_flock,
    .ioctl = comm_net_ioctl,
    .poll = comm_net_poll,
};
