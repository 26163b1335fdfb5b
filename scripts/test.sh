#!/usr/bin/env bash
# Builds and runs every test, with warnings as errors.
# Usage: scripts/test.sh [--asan | --release]
#   --asan      build and test with AddressSanitizer and UndefinedBehaviorSanitizer
#   --release   build and test the Release type (-O3), where the optimiser
#               warns about things the default build does not see
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

build=build
flags=(-DTLRX_WERROR=ON)
case "${1:-}" in
  --asan)
    build=build-asan
    flags+=(-DTLRX_SANITIZE=ON -DTLRX_BENCH=OFF -DTLRX_DESKTOP_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  --release)
    build=build-release
    flags+=(-DCMAKE_BUILD_TYPE=Release -DTLRX_DESKTOP_TESTS=OFF) ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--asan | --release]" >&2; exit 2 ;;
esac

cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
