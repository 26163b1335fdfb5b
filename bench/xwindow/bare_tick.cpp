// The floor under every floor: a process with no toolkit and no window that
// only sleeps in poll() for the program's frame interval, again and again.
// What it costs is this machine's own price of a wake-up a frame (the
// kernel putting a thread to sleep and waking it, and the caches it finds
// cold), which no program that shows every frame can go below.
#include <poll.h>

#include "platform/frame_clock.h"

int main() {
  for (;;) poll(nullptr, 0, kPlatformFrameMs);
}
