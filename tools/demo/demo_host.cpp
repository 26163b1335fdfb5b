// demo-host: plays the host device for Tellurix on a pseudo-terminal.
//
// It gives the program a private Windows directory in which COM2 is the
// pseudo-terminal's slave, starts the program, and while the program holds
// the port open sends it the demo picture at the serial line's pace (or the
// pace asked for) and answers its events. Every event is printed in words on
// stdout. With --fill the line is kept full: the picture's updates follow one
// another back to back instead of four a second, a load for measuring.
// With --replay it plays the host side of a capture instead of the demo
// picture, at the recorded timing or --speed times faster, and only prints
// the program's answers.
//
// Sections: options; the link; the main loop; start and shutdown.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/escaped.h"
#include "tools/demo/demo_elements.h"
#include "tools/demo/demo_launch.h"
#include "tools/demo/demo_replay.h"
#include "tools/demo/demo_scene.h"
#include "tools/testbed/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// ==== Options ==============================================================

constexpr long kLineRate = 3840;       // bytes a second: 38400 baud, 10 bits a byte
constexpr long kMaxRate = 100000000;   // most --rate takes
constexpr double kMaxSpeed = 1e6;      // most --speed takes
// Least --speed takes: a thousand times slower than recorded. Far smaller
// factors would turn a capture's milliseconds into times no clock holds.
constexpr double kMinSpeed = 0.001;

struct Options {
  std::string program;      // the program to start
  bool launch = true;       // false: only offer the port and play the host
  long rate = kLineRate;    // bytes a second; 0: as fast as the pseudo-terminal takes them
  bool fill = false;        // true: keep the line full with updates
  bool flash_all = false;   // true: every lamp flashing
  long seconds = -1;        // stop after this many seconds; -1: run until told
  std::string replay;       // a capture whose host side is played; "": the demo picture
  double speed = 1.0;       // how much faster than recorded the replay plays
};

// The name the host was started by: demo-host in the build,
// tellurix-demo-host once installed. Every line it prints starts with it.
std::string g_name = "demo-host";

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  std::fprintf(stderr, "%s: ", g_name.c_str());
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

std::string nameOf(const char* argv0) {
  if (argv0 == nullptr || argv0[0] == '\0') return g_name;
  const char* slash = std::strrchr(argv0, '/');
  return slash != nullptr && slash[1] != '\0' ? slash + 1 : argv0;
}

// The usage's first two lines, under the name it was started by.
std::string usageHead() {
  const std::string pad(std::string("Usage: ").size() + g_name.size() + 1, ' ');
  return "Usage: " + g_name + " [--program PATH] [--no-launch] [--rate N | --fast] [--fill]\n" +
         pad + "[--flash-all] [--seconds N] [--replay FILE [--speed X]]\n";
}

const char kUsage[] =
    "Plays the host device for Tellurix on a pseudo-terminal: the program's\n"
    "COM2 is the pseudo-terminal, the host sends a demo picture and lamps and\n"
    "prints every operator event it receives (\"switch 62 pressed\", \"key 65\").\n"
    "\n"
    "  --program PATH  the program to start (default: the tellurix\n"
    "                  installed beside this one, or tty/tellurix of this build)\n"
    "  --no-launch     start nothing: print the port and the TLRX_WINDIR to run\n"
    "                  the program with, and play the host until Ctrl+C\n"
    "  --rate N        send N bytes a second (default 3840, the serial line's\n"
    "                  rate); 0: as fast as the pseudo-terminal takes them\n"
    "  --fast          the same as --rate 0\n"
    "  --fill          keep the line full: the picture's updates back to back,\n"
    "                  not four a second\n"
    "  --flash-all     every lamp flashing, none cycling (a key still toggles\n"
    "                  its own lamp)\n"
    "  --seconds N     stop after N seconds\n"
    "  --replay FILE   play the host side of a capture (tellurix --capture FILE)\n"
    "                  instead of the demo picture, at the recorded timing;\n"
    "                  with --rate 0 as fast as the program takes it\n"
    "  --speed X       replay X times faster than recorded (0.001 to 1000000,\n"
    "                  default 1); only with --replay\n"
    "  --help          this text\n";

// A whole number in [0, max] from text; false if it is not one.
bool parseCount(const char* text, long max, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || errno != 0 || v < 0 || v > max) return false;
  out = v;
  return true;
}

// 0: run; 1: stop with exit code 0 after --help; -1: bad arguments.
int parseOptions(int argc, char** argv, Options& opt) {
  opt.program = demo::default_program();
  bool speedGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs((usageHead() + kUsage).c_str(), stdout);
      return 1;
    }
    if (a == "--no-launch") {
      opt.launch = false;
    } else if (a == "--fast") {
      opt.rate = 0;
    } else if (a == "--fill") {
      opt.fill = true;
    } else if (a == "--flash-all") {
      opt.flash_all = true;
    } else if (a == "--program" && i + 1 < argc) {
      opt.program = argv[++i];
    } else if (a == "--rate" && i + 1 < argc) {
      if (!parseCount(argv[++i], kMaxRate, opt.rate)) {
        say("--rate needs a whole number of bytes a second, 0 to %ld\n", kMaxRate);
        return -1;
      }
    } else if (a == "--replay" && i + 1 < argc) {
      opt.replay = argv[++i];
    } else if (a == "--speed" && i + 1 < argc) {
      char* end = nullptr;
      errno = 0;
      opt.speed = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != 0 || errno != 0 || !(opt.speed >= kMinSpeed) ||
          opt.speed > kMaxSpeed) {
        say("--speed needs a number above 0 (at least %g), at most %g\n", kMinSpeed, kMaxSpeed);
        return -1;
      }
      speedGiven = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      if (!parseCount(argv[++i], LONG_MAX, opt.seconds)) {
        say("--seconds needs a whole number of seconds\n");
        return -1;
      }
    } else {
      say("unknown argument %s\n%s%s", platform_escaped(a).c_str(), usageHead().c_str(), kUsage);
      return -1;
    }
  }
  if (speedGiven && opt.replay.empty()) {
    say("--speed sets the pace of a replay: give it with --replay FILE\n");
    return -1;
  }
  return 0;
}

volatile sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

void installSignals() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// ==== The link =============================================================

constexpr double kBurstBytes = 64.0;     // most the pacing lets out at once, at the line rate
constexpr double kBurstSeconds = 0.01;   // at faster rates: 10 ms of output
constexpr double kChunkBytes = 32.0;     // least it writes at once: a write every 8 ms
constexpr Ms kTick{1000 / demo::kTicksPerSecond};
constexpr Ms kSettle{300};               // the program sets the port up after opening it
constexpr Ms kIdlePoll{100};             // how often to look for the slave and the child
constexpr Ms kOpenHint{8000};            // when to say the port is still waiting
constexpr std::size_t kMaxLine = 2000;   // characters kept of one received line
constexpr std::size_t kReadChunk = 2000;
constexpr std::size_t kCompactBytes = 1 << 16;
constexpr int kMostFillTicks = 64;   // ticks made at once with --fill
constexpr unsigned char kXon = 0x11;
constexpr unsigned char kXoff = 0x13;

enum class LinkState { Down, Settling, Up };

// How the output is paced: rate 0 sends as fast as the master takes it.
struct Pace {
  double rate;    // bytes a second
  double burst;   // most let out at once
  bool unpaced() const { return rate <= 0; }
};

Pace makePace(long rate) {
  const double r = static_cast<double>(rate);
  return Pace{r, std::max(kBurstBytes, r * kBurstSeconds)};
}

struct Link {
  LinkState state = LinkState::Down;
  Clock::time_point since;   // when the slave was seen open
  std::string out;           // bytes queued for the program
  std::size_t sent = 0;      // of out
  double tokens = 0;         // bytes the pacing allows now
  Clock::time_point refilled;
  bool xoff = false;        // the program asked us to hold
  std::string line;         // received line being assembled
  bool ever_sent = false;   // a picture went out on an earlier connection
};

void linkDown(Link& link, const char* why) {
  if (link.state == LinkState::Up) say("%s\n", why);
  link.state = LinkState::Down;
  link.out.clear();
  link.sent = 0;
  link.xoff = false;
  link.line.clear();
}

void queue(Link& link, const demo::Lines& lines) {
  if (link.state != LinkState::Up) return;
  // What has gone out is dropped once in a while, so a queue that never
  // quite empties (--fill) does not grow without end.
  if (link.sent > 0 && (link.sent == link.out.size() || link.sent >= kCompactBytes)) {
    link.out.erase(0, link.sent);
    link.sent = 0;
  }
  for (const std::string& l : lines) link.out += l;
}

std::size_t backlog(const Link& link) { return link.out.size() - link.sent; }

void refill(Link& link, Clock::time_point now, const Pace& pace) {
  if (pace.unpaced()) return;
  const double secs = std::chrono::duration<double>(now - link.refilled).count();
  link.tokens = std::min(pace.burst, link.tokens + secs * pace.rate);
  link.refilled = now;
}

// Bytes the pacing waits for before the next write.
double chunk(const Link& link) { return std::min(kChunkBytes, static_cast<double>(backlog(link))); }

bool mayWrite(const Link& link, const Pace& pace) {
  return link.state == LinkState::Up && !link.xoff && backlog(link) > 0 &&
         (pace.unpaced() || link.tokens >= chunk(link));
}

void writeSome(Link& link, int fd, const Pace& pace) {
  std::size_t n = backlog(link);
  if (!pace.unpaced()) n = std::min(n, static_cast<std::size_t>(link.tokens));
  const ssize_t w = write(fd, link.out.data() + link.sent, n);
  if (w > 0) {
    link.sent += static_cast<std::size_t>(w);
    if (!pace.unpaced()) link.tokens -= static_cast<double>(w);
  } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
    linkDown(link, "the program closed the port");
  }
}

// Takes the program's bytes: flow control, then lines of events.
void receive(Link& link, demo::Scene* scene, const unsigned char* data, std::size_t n) {
  demo::Lines answer;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = data[i];
    if (c == kXoff) {
      link.xoff = true;
    } else if (c == kXon) {
      link.xoff = false;
    } else if (c == '\r' || c == '\n') {
      if (link.line.empty()) continue;
      demo::Event ev{};
      const std::string words = demo::describe_line(link.line.data(),
                                                    static_cast<int>(link.line.size()), &ev);
      std::printf("%s\n", words.c_str());
      if (scene != nullptr) demo::scene_event(*scene, ev, answer);
      link.line.clear();
    } else if (c != 0 && link.line.size() < kMaxLine) {
      link.line.push_back(static_cast<char>(c));
    }
  }
  queue(link, answer);
}

void readAll(Link& link, demo::Scene* scene, int fd) {
  unsigned char buf[kReadChunk];
  for (;;) {
    const ssize_t r = read(fd, buf, sizeof buf);
    if (r > 0) {
      receive(link, scene, buf, static_cast<std::size_t>(r));
      continue;
    }
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) return;
    linkDown(link, "the program closed the port");   // EIO: no one holds the slave
    return;
  }
}

// The replay's speed factor: 0 (everything at once) when the output is unpaced.
double unpacedSpeed(const Options& opt) { return opt.rate == 0 ? 0.0 : opt.speed; }

int msUntil(Clock::time_point t, Clock::time_point now) {
  const auto d = std::chrono::duration_cast<Ms>(t - now).count();
  return d < 0 ? 0 : static_cast<int>(d) + 1;
}

// ==== The main loop ========================================================

// Runs until a signal, the deadline or the program's exit. Returns the exit
// code: the program's own when it ended by itself (child is then -1, the
// program reaped), else 0.
int playHost(const Options& opt, demo::Replay* replay, demo::PtyPair& pty, pid_t& child) {
  Link link;
  // A replay answers nothing: the capture holds the host's side already.
  const bool replaying = replay != nullptr;
  const double speed = unpacedSpeed(opt);
  Clock::time_point replay_start;
  bool replay_told = false;
  const Pace pace = makePace(opt.rate);
  // With --fill the next update is made as soon as the queue runs this low,
  // so the line never waits for the picture.
  const std::size_t fill_below = static_cast<std::size_t>(pace.unpaced() ? 4096.0 : pace.burst);
  demo::Scene scene;
  demo::scene_init(scene);
  if (opt.flash_all) demo::scene_flash_all(scene);
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::seconds(opt.seconds);
  Clock::time_point next_tick = start;
  bool hinted = false;

  while (g_stop == 0) {
    Clock::time_point now = Clock::now();
    if (opt.seconds >= 0 && now >= deadline) break;
    if (child > 0) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        if (WIFEXITED(status)) {
          say("the program exited with status %d\n", WEXITSTATUS(status));
          return WEXITSTATUS(status);
        }
        say("the program ended on signal %d\n", WTERMSIG(status));
        return 128 + WTERMSIG(status);
      }
    }

    if (!hinted && !link.ever_sent && now - start >= kOpenHint) {
      say("nothing has opened %s yet\n", pty.slave.c_str());
      hinted = true;
    }
    if (link.state == LinkState::Down && pty.SlaveOpen()) {
      link.state = LinkState::Settling;
      link.since = now;
    }
    if (link.state == LinkState::Settling && now - link.since >= kSettle) {
      if (!pty.SlaveOpen()) {
        link.state = LinkState::Down;
      } else {
        std::fprintf(stderr,
                     replaying ? "demo-host: the program opened the port; replaying %s\n"
                               : "demo-host: the program opened the port; sending the picture%s\n",
                     replaying ? opt.replay.c_str() : "");
        link.state = LinkState::Up;
        link.tokens = 0;
        link.refilled = now;
        demo::Lines picture;
        // What an earlier connection left unread may end in half a line;
        // a line end of its own closes it off before the clear.
        if (link.ever_sent) picture.push_back("\r");
        link.ever_sent = true;
        if (replaying) {
          demo::replay_rewind(*replay);
          replay_start = now;
          replay_told = false;
        } else {
          demo::scene_picture(scene, picture, true);
        }
        queue(link, picture);
        next_tick = now + kTick;
      }
    }

    refill(link, now, pace);
    int timeout = static_cast<int>(kIdlePoll.count());
    if (link.state == LinkState::Up && replaying) {
      const double due = demo::replay_next_due(*replay, speed);
      if (due >= 0) {
        // In doubles: a capture's times may be far beyond what a clock holds.
        const double left = due -
                            std::chrono::duration<double, std::milli>(now - replay_start).count();
        timeout = std::min(timeout,
                           left <= 0 ? 0 : static_cast<int>(std::min(left, double(timeout))) + 1);
      }
    } else if (link.state == LinkState::Up) {
      timeout = std::min(timeout, msUntil(next_tick, now));
    }
    if (link.state == LinkState::Settling)
      timeout = std::min(timeout, msUntil(link.since + kSettle, now));
    const bool want_write = mayWrite(link, pace);
    if (link.state == LinkState::Up && !want_write && backlog(link) > 0 && !link.xoff &&
        !pace.unpaced()) {
      const double wait_ms = (chunk(link) - link.tokens) * 1000.0 / pace.rate;
      timeout = std::min(timeout, static_cast<int>(wait_ms) + 1);
    }
    if (opt.seconds >= 0) timeout = std::min(timeout, msUntil(deadline, now));

    // While no one holds the slave the master reports a hang-up at once, so
    // it is left out of the poll then and looked at again after a pause.
    pollfd p{pty.master, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0};
    const bool watch = link.state != LinkState::Down;
    const int rc = poll(watch ? &p : nullptr, watch ? 1 : 0, timeout);
    if (rc < 0 && errno != EINTR) {
      say("poll: %s\n", std::strerror(errno));
      return 1;
    }
    if (rc > 0 && watch) {
      if ((p.revents & POLLIN) != 0) readAll(link, replaying ? nullptr : &scene, pty.master);
      if ((p.revents & (POLLHUP | POLLERR)) != 0 && (p.revents & POLLIN) == 0) {
        linkDown(link, "the program closed the port");
      }
      now = Clock::now();
      refill(link, now, pace);
      if ((p.revents & POLLOUT) != 0 && mayWrite(link, pace)) {
        writeSome(link, pty.master, pace);
      }
    }

    now = Clock::now();
    if (link.state == LinkState::Up && replaying) {
      std::string due;
      const double elapsed = std::chrono::duration<double, std::milli>(now - replay_start).count();
      demo::replay_due(*replay, elapsed, speed, due);
      if (!due.empty()) queue(link, demo::Lines{due});
      if (!replay_told && demo::replay_done(*replay) && backlog(link) == 0) {
        say("replay done\n");
        replay_told = true;
      }
    } else if (link.state == LinkState::Up && opt.fill && !link.xoff) {
      // Ticks of the picture's own time, as many as keep the line busy.
      for (int i = 0; i < kMostFillTicks && backlog(link) < fill_below; ++i) {
        demo::Lines update;
        demo::scene_tick(scene, update);
        queue(link, update);
      }
      next_tick = now + kTick;
    } else if (link.state == LinkState::Up && now >= next_tick) {
      // While the program holds the line, the picture waits rather than the
      // queue growing without end.
      if (backlog(link) < static_cast<std::size_t>(std::max(pace.rate, double{kLineRate}))) {
        demo::Lines update;
        demo::scene_tick(scene, update);
        queue(link, update);
      }
      next_tick += kTick;
      if (next_tick < now) next_tick = now + kTick;
    }
  }
  return 0;
}

// ==== Start and shutdown ===================================================

}   // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc > 0) g_name = nameOf(argv[0]);
  Options opt;
  const int parsed = parseOptions(argc, argv, opt);
  if (parsed != 0) return parsed > 0 ? 0 : 2;
  installSignals();

  demo::Replay replay;
  if (!opt.replay.empty()) {
    std::string error;
    std::string cutShort;
    if (!demo::replay_load(opt.replay, replay, error, &cutShort)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    if (!cutShort.empty()) std::fprintf(stderr, "demo-host: %s\n", cutShort.c_str());
  }

  if (opt.launch && access(opt.program.c_str(), X_OK) != 0) {
    say("no program at %s (use --program PATH or --no-launch)\n", opt.program.c_str());
    return 1;
  }
  demo::PtyPair pty;
  std::string err;
  if (!pty.Open(demo::PtySlave::Raw, &err)) {
    say("%s\n", err.c_str());
    return 1;
  }
  const std::string windir = demo::windir_create(pty.slave, err);
  if (windir.empty()) {
    say("%s\n", err.c_str());
    pty.Close();
    return 1;
  }
  std::printf("serial port: %s (COM%d)\n", pty.slave.c_str(), demo::kDemoPort);
  std::printf("TLRX_WINDIR=%s\n", windir.c_str());

  pid_t child = -1;
  if (opt.launch) {
    child = demo::program_start(opt.program, windir, err);
    if (child < 0) {
      say("%s\n", err.c_str());
      demo::windir_remove(windir);
      pty.Close();
      return 1;
    }
  } else {
    std::printf("start the program with: TLRX_WINDIR=%s %s\n", windir.c_str(), opt.program.c_str());
    say("waiting for the program to open the port (Ctrl+C ends)\n");
  }

  const int code = playHost(opt, opt.replay.empty() ? nullptr : &replay, pty, child);
  demo::program_stop(child);
  demo::windir_remove(windir);
  pty.Close();
  return code;
}
