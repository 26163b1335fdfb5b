// TLRX_PIXEL_LOOP marks a function whose loops walk pixels (fills, line
// steps, the band drawing). A fuzz build leaves them out of its coverage
// instrumentation: a counter on every row of every fill was a good part of
// a fuzz run's time, and which pixels a shape sets says nothing about which
// paths an input took through the program (the sanitizers still check
// every access). Elsewhere it is nothing.
#pragma once

#if defined(__has_feature)
#if __has_feature(coverage_sanitizer)
#define TLRX_PIXEL_LOOP __attribute__((no_sanitize("coverage")))
#endif
#endif
#ifndef TLRX_PIXEL_LOOP
#define TLRX_PIXEL_LOOP
#endif
