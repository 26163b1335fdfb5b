// The main of every benchmark that draws or runs windows: the platform
// (headless unless QT_QPA_PLATFORM says otherwise) comes up before any
// benchmark runs.
#include <benchmark/benchmark.h>

#include "platform/testing/testing.h"

int main(int argc, char** argv) {
  tlrx_test::InitPlatform();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tlrx_test::ResetPlatform();
  return 0;
}
