// The display frame clock (see frame_clock.h).
#include "platform/base/frame_clock.h"

#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/base/taken_list.h"

namespace {

QTimer* g_clock = nullptr;
std::uint64_t g_frame = 0;
std::vector<void (*)()> g_early;     // run first at the next tick
std::vector<void (*)()> g_waiting;   // run after them
bool g_readExpected = false;         // early work said a read is due in this frame

void tick() {
  ++g_frame;
  g_readExpected = false;
  if (g_early.empty() && g_waiting.empty()) {
    g_clock->stop();
    return;
  }
  // Both taken first: work asked for meanwhile waits for the next tick.
  TakenList<void (*)()> early(g_early);
  TakenList<void (*)()> work(g_waiting);
  for (void (*w)() : early.items()) w();
  for (void (*w)() : work.items()) w();
}

void ensureRunning() {
  if (g_clock == nullptr) {
    g_clock = new QTimer();
    g_clock->setTimerType(Qt::PreciseTimer);
    g_clock->setInterval(kPlatformFrameMs);
    QObject::connect(g_clock, &QTimer::timeout, tick);
  }
  if (!g_clock->isActive()) {
    ++g_frame;
    g_clock->start();
  }
}

}   // namespace

std::uint64_t platform_frame_now() {
  ensureRunning();
  return g_frame;
}

void platform_at_next_frame(void (*work)(), bool early) {
  ensureRunning();
  std::vector<void (*)()>& list = early ? g_early : g_waiting;
  if (std::find(list.begin(), list.end(), work) == list.end()) list.push_back(work);
}

void platform_frame_expect_read() { g_readExpected = true; }

bool platform_frame_read_expected() { return g_readExpected; }

bool platform_frame_running() { return g_clock != nullptr && g_clock->isActive(); }

void platform_frame_reset() {
  if (g_clock != nullptr) g_clock->stop();
  g_early.clear();
  g_waiting.clear();
  g_readExpected = false;
}
