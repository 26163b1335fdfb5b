// The display frame clock: what is paced to at most once a display frame
// (handing the drawn picture to Qt, watching a resting serial port again)
// is done at its ticks. One repeating timer serves them all, so a steady
// load costs one wake-up a frame; the clock stops after a tick with nothing
// to do, so an idle program is not woken.
#pragma once

#include <cstdint>

// Milliseconds between ticks: under a 60 Hz frame (16.7 ms) by what a read,
// a paint and the flush take, so that data that arrives just after a tick
// and waits for the next still reaches the screen within one frame.
inline constexpr int kPlatformFrameMs = 14;

// The number of the current frame. A stopped clock is started, and a new
// frame begins then: the first work after a quiet spell need not wait.
std::uint64_t platform_frame_now();
// Has work run at the next tick (once, however often it is asked for).
// Early work (watching resting ports again) runs before the rest (showing
// the picture), so that showing can know whether a read is due.
void platform_at_next_frame(void (*work)(), bool early = false);
// Said by early work at a tick: data is waiting and will be read and drawn
// in this frame. The picture waiting to be shown then goes with it instead
// of taking the frame's one showing ahead of it.
void platform_frame_expect_read();
bool platform_frame_read_expected();
// True while the clock runs: a tick comes within one interval.
bool platform_frame_running();
// Stops the clock and forgets the work waiting for it (ResetPlatform).
void platform_frame_reset();
