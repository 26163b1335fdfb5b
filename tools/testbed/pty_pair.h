// A pseudo-terminal pair standing in for the host device's end of the
// serial line, shared by the demo host, the tests and the benchmarks: the
// host side holds the master, and the program (or the port under test)
// opens the slave as its serial port through a WIN.INI mapping.
//
// POSIX only, no Qt. The master is non-blocking and close-on-exec. How the
// slave is prepared before the port opens it is the caller's choice, since
// it decides what the master reports meanwhile (see PtySlave).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace demo {

enum class PtySlave {
  Untouched,   // never opened here: the line settings are whatever the system gives
  Raw,         // opened once, set raw at 38400 baud and closed again: the master
               // reports a hang-up until the port opens the slave
  RawHeld,     // set raw at 38400 baud and kept open here, so the master stays
               // readable and writable while the port is closed
};

class PtyPair {
 public:
  PtyPair() = default;
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair();

  // Opens a fresh pair (closing any pair held before). False, with the
  // failing call and its errno text in *err when err is given, when the
  // system has no pseudo-terminal to give or the slave cannot be set up;
  // nothing is left open then.
  bool Open(PtySlave slave = PtySlave::Untouched, std::string* err = nullptr);

  // Writes all of bytes, as the host would, waiting while the master is
  // full. False on any other write error or when no pair is open; some of
  // the bytes may have gone out then.
  bool Write(std::string_view bytes);
  // Reads what arrives on the master until `want` bytes came or `timeoutMs`
  // passed, calling `idle` (when set) between short polls so that the
  // program can run (also while the master is closed). Returns what it got,
  // possibly less than `want`.
  std::string Read(std::size_t want, int timeoutMs, const std::function<void()>& idle);
  // True while some process holds the slave open (the master reports no
  // hang-up). False when no pair is open.
  bool SlaveOpen() const;

  // The host goes away: the master closes and the slave hangs up. The
  // slave held by RawHeld stays open.
  void CloseMaster();
  // Closes the master and the held slave; the pair can be opened again.
  void Close();

  int master = -1;     // the host's side; -1 when closed
  std::string slave;   // the slave's path, e.g. /dev/pts/3; kept after closing

 private:
  int heldSlave_ = -1;
};

}   // namespace demo
