// The host side of a capture, played back (see demo_replay.h).
#include "tools/demo/demo_replay.h"

#include "platform/capture_format.h"

namespace demo {

// Turns a capture into a queue of timed chunks and hands them out as playback time passes. Loading
// keeps only the Received records, timed from the first of them. The next index is the whole
// playback position: replay_due advances it and replay_rewind resets it, without reloading.
bool replay_load(const std::string& path, Replay& replay, std::string& error,
                 std::string* warning) {
  replay = Replay{};
  std::vector<platform_capture::Record> records;
  if (!platform_capture::ReadCapture(path, &records, &error, nullptr, warning)) {
    replay = Replay{};
    return false;
  }
  bool first = true;
  std::uint64_t origin = 0;
  for (platform_capture::Record& r : records) {
    if (r.kind != platform_capture::Kind::Received) continue;
    if (first) origin = r.ms;
    first = false;
    replay.chunks.emplace_back(r.ms - origin, std::move(r.bytes));
  }
  return true;
}

void replay_due(Replay& replay, double elapsed_ms, double speed, std::string& out) {
  while (replay.next < replay.chunks.size()) {
    const auto& [ms, bytes] = replay.chunks[replay.next];
    // At speed 2 a chunk stamped 1000 ms is due at 500 ms; speed 0 skips the division. Stopping at
    // the first chunk not yet due keeps the recorded order.
    if (speed > 0 && static_cast<double>(ms) / speed > elapsed_ms) break;
    out += bytes;
    ++replay.next;
  }
}

double replay_next_due(const Replay& replay, double speed) {
  if (replay.next >= replay.chunks.size()) return -1;
  if (speed <= 0) return 0;
  return static_cast<double>(replay.chunks[replay.next].first) / speed;
}

bool replay_done(const Replay& replay) { return replay.next >= replay.chunks.size(); }

void replay_rewind(Replay& replay) { replay.next = 0; }

}   // namespace demo
