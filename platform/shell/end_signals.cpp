// SIGTERM, SIGINT and SIGHUP end the program cleanly: the handler only
// writes the signal's number into a pipe; the event loop reads it, closes
// every serial port as the end of the program does, and then lets the
// signal end the process as it would have (so a shell still sees "killed
// by SIGTERM").
//
// SIGQUIT asks for a core dump of the program as it is, often because it
// hangs, so it cannot wait for the event loop: its handler drops DTR and
// puts each device's termios back itself (system calls only), then lets
// the signal's default end the process with its core.
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/comm.h"
#include "platform/entry.h"
#include "platform/serial/comm_exit.h"
#include "platform/shell/startup.h"

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};             // [0] read by the event loop, [1] written by the handler
QSocketNotifier* g_watch = nullptr;   // lives as long as the program

void onSignal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  // Async-signal-safe; a full pipe means an end is on its way already.
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

[[noreturn]] void endWith(int signo) {
  platform_close_ports_for_exit();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signo, &dfl, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);
  _exit(128 + signo);   // a signal whose default is not to end: end anyway
}

// Async-signal-safe: only system calls on the ports' descriptors.
void onQuit(int signo) {
  const int saved = errno;
  comm_put_devices_back_from_signal();
  errno = saved;
  // SA_RESETHAND gave the signal its default back, SA_NODEFER lets it in
  // at once: the core shows this handler over where the program was.
  raise(signo);
}

// A signal ignored by whoever started us (nohup) stays ignored.
bool ignoredByStarter(int signo) {
  struct sigaction old {};
  return sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void onPipeReadable() {
  unsigned char byte = 0;
  if (read(g_pipe[0], &byte, 1) == 1) endWith(byte);
}

}   // namespace

void platform_close_ports_for_exit() {
  for (int id = 0; id < kCommMaxOpen; ++id) {
    if (!comm_is_open(id)) continue;
    EnableCommNotification(id, 0, -1, -1);
    EscapeCommFunction(id, CLRDTR);   // DTR drops before the port closes
    CloseComm(id);
  }
}

void platform_end_on_signals() {
  if (g_watch != nullptr) return;
  if (pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  g_watch = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(g_watch, &QSocketNotifier::activated, [] { onPipeReadable(); });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (const int s : kEndSignals) {
    if (!ignoredByStarter(s)) sigaction(s, &sa, nullptr);
  }
  struct sigaction quit {};
  quit.sa_handler = onQuit;
  sigemptyset(&quit.sa_mask);
  quit.sa_flags = SA_RESETHAND | SA_NODEFER;
  if (!ignoredByStarter(SIGQUIT)) sigaction(SIGQUIT, &quit, nullptr);
}

void PlatformEndAtOnceOnSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (const int s : kEndSignals) {
    if (!ignoredByStarter(s)) sigaction(s, &dfl, nullptr);
  }
}
