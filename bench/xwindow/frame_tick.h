// The floor programs' clock: a precise timeout at the program's own frame
// interval, so they are woken as often as the program is on a busy line.
#pragma once

#include <QObject>
#include <QTimer>

#include <utility>

#include "platform/base/frame_clock.h"

template <typename Step>
void tickEveryFrame(QTimer& clock, Step step) {
  clock.setTimerType(Qt::PreciseTimer);
  clock.setInterval(kPlatformFrameMs);
  QObject::connect(&clock, &QTimer::timeout, std::move(step));
}
