// Random element streams as a host could send them, for tests that compare
// pictures: every kind of inbound element, well formed and not, in lines of
// "$HH" escapes ended by CR, and a count of the kinds that carry state from
// one element to the next.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace tty_test {

// How many elements of the stateful kinds a stream holds after its clear.
struct StreamCounts {
  long elements = 0;
  long screenModes = 0;
  long bundles = 0;         // the four SET_..._REP and the sound bundle
  long clips = 0;           // set clip window
  long continuations = 0;   // text at (65535, 65535)
  long malformed = 0;       // cut short, unknown or noise
  void add(const StreamCounts& o);
};

// A stream: some elements, a clear, then `elements` random elements. The
// counts of what follows the clear are added to *counts.
std::string MakeElementStream(std::mt19937& random, int elements, StreamCounts* counts);

}   // namespace tty_test
