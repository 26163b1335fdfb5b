#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [--asan]
#   --asan   build and test with AddressSanitizer and UndefinedBehaviorSanitizer
# TLRX_WERROR=ON in the environment makes warnings errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

build=build
flags=(-DTLRX_WERROR="${TLRX_WERROR:-OFF}")
if [ "${1:-}" = "--asan" ]; then
  build=build-asan
  flags+=(-DTLRX_SANITIZE=ON -DTLRX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi

cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
