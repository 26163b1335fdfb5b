// The display frame clock (see frame_clock.h).
#include "platform/frame_clock.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Queued functions run once, at the next timer tick; asking for a frame starts the clock, and a
// tick that finds nothing waiting stops it.
QTimer* g_clock = nullptr;
std::uint64_t g_frame = 0;
std::vector<void (*)()> g_waiting;

void tick() {
  ++g_frame;
  if (g_waiting.empty()) {
    g_clock->stop();
    return;
  }
  // Swapped out first, so work that queues itself again waits for the following tick.
  std::vector<void (*)()> work;
  work.swap(g_waiting);
  for (void (*w)() : work) w();
}

void ensureRunning() {
  if (g_clock == nullptr) {
    g_clock = new QTimer();
    g_clock->setTimerType(Qt::PreciseTimer);
    g_clock->setInterval(kPlatformFrameMs);
    QObject::connect(g_clock, &QTimer::timeout, tick);
  }
  if (!g_clock->isActive()) {
    // Frames are not counted while stopped, so a restart must not reuse the old number.
    ++g_frame;
    g_clock->start();
  }
}

}  // namespace

std::uint64_t platform_frame_now() {
  ensureRunning();
  return g_frame;
}

void platform_at_next_frame(void (*work)()) {
  ensureRunning();
  if (std::find(g_waiting.begin(), g_waiting.end(), work) == g_waiting.end()) g_waiting.push_back(work);
}

void platform_frame_reset() {
  // g_frame is kept, so frame numbers do not start over.
  if (g_clock != nullptr) g_clock->stop();
  g_waiting.clear();
}
