// The host side of a capture, played back: the bytes the host sent (the rx
// records), each due at its recorded time from the first of them, or
// sooner by a speed factor.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo {

struct Replay {
  // The host's bytes and when they are due, in milliseconds after the
  // first of them.
  std::vector<std::pair<std::uint64_t, std::string>> chunks;
  std::size_t next = 0;   // the first chunk not yet played
};

// Loads the host side of the capture at `path`. False, with
// "FILE:LINE: what is wrong" in `error`, for a file that cannot be read or
// is not a well-formed capture; the replay is then empty. A capture whose
// last record was cut short loads without it, and `warning` (may be null)
// names that line.
bool replay_load(const std::string& path, Replay& replay, std::string& error,
                 std::string* warning = nullptr);
// Appends to `out` every chunk due `elapsed_ms` after the replay began at
// `speed` times the recorded pace (speed 0: every chunk at once).
void replay_due(Replay& replay, double elapsed_ms, double speed, std::string& out);
// Milliseconds after the start when the next chunk is due; -1 when none is
// left.
double replay_next_due(const Replay& replay, double speed);
bool replay_done(const Replay& replay);
// From the beginning again (the program opened the port once more).
void replay_rewind(Replay& replay);

}   // namespace demo
