#!/usr/bin/env bash
# Builds and runs every test, with warnings as errors.
# Usage: scripts/test.sh [--asan | --tsan | --release]
#   --asan      build and test with AddressSanitizer and UndefinedBehaviorSanitizer
#   --tsan      build with ThreadSanitizer only the test executables whose
#               code starts threads, and run only the tests that do
#   --release   build and test the Release type (-O3), where the optimiser
#               warns about things the default build does not see
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

build=build
flags=(-DTLRX_WERROR=ON)
targets=()   # every target, unless a mode names its own
tests=()     # every test, unless a mode picks some
case "${1:-}" in
  --asan)
    build=build-asan
    flags+=(-DTLRX_SANITIZE=ON -DTLRX_BENCH=OFF -DTLRX_DESKTOP_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  --tsan)
    build=build-tsan
    flags+=(-DTLRX_TSAN=ON -DTLRX_BENCH=OFF -DTLRX_DESKTOP_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug)
    # The threads: the drawing bands (platform/draw/gdi_bands.cpp), the network
    # ports' line and connect threads (platform/serial/net/comm_net*.cpp), and the
    # tests' own servers, readers and hosts. The whole program's tests that
    # draw under a flood or go through a network port run the bands and
    # the ports together with the message loop.
    targets=(--target platform_test comm_test tty_test)
    # Less the resize storm's memory figures: no thread there that the
    # flood cases do not run, and two minutes under the sanitizer.
    tests=(-R '^(AtomicFileTest|BandsTest|BandHelpers|AllowedProcessors)\.|NetPort|TcpFlow|NotAnRfc2217Server|OptionEndedMidSession|Reconnect|RefusingServer|LossUnread|DisconnectWhileCalling|NothingLost|NetworkPort'
           -E 'MemoryGoesBackDownAfterAResizeStorm')
    ;;
  --release)
    build=build-release
    flags+=(-DCMAKE_BUILD_TYPE=Release -DTLRX_DESKTOP_TESTS=OFF) ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--asan | --tsan | --release]" >&2; exit 2 ;;
esac

cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
# Leaks are checked at each test program's exit; what Qt and the desktop's
# libraries keep for the process is listed in scripts/lsan.supp.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${tests[@]}"
