#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
secs=${1:-60}
# An input that runs longer than this is a hang, and is kept as one
# (libFuzzer's own default is twenty minutes, longer than the whole step).
timeout_secs=10

targets=()
for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done

cmake -S . -B build-fuzz -G Ninja -DTLRX_FUZZ=ON -DTLRX_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

# The receive path runs the program headless; its Qt objects live for the
# whole run, so leak checking (which looks after every input) is off there.
export QT_QPA_PLATFORM=offscreen

# New inputs go to the first corpus folder (fuzz/corpus/<name>, not in git);
# the committed seeds in fuzz/seeds/<name>, the kept regression cases in
# fuzz/regressions/<name> and a dictionary fuzz/<name>.dict are used when
# present. Crash inputs are kept in build-fuzz/artifacts/<name>.
for name in "${targets[@]}"; do
  target=build-fuzz/fuzz/$name
  corpus=fuzz/corpus/$name
  artifacts=build-fuzz/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  extra=()
  for dir in seeds regressions; do
    [ -d "fuzz/$dir/$name" ] && extra+=("fuzz/$dir/$name")
  done
  opts=(-max_len=4096 -timeout="$timeout_secs")
  [ -f "fuzz/$name.dict" ] && opts+=(-dict="fuzz/$name.dict")
  env=()
  case $name in
    fuzz_receive)
      opts=(-max_len=16384 -detect_leaks=0 -timeout="$timeout_secs")
      env=(ASAN_OPTIONS=detect_leaks=0) ;;
    fuzz_one_picture)
      opts=(-max_len=2048 -detect_leaks=0 -timeout="$timeout_secs")
      env=(ASAN_OPTIONS=detect_leaks=0) ;;
  esac
  echo "== $name for ${secs}s"
  env "${env[@]}" "$target" -max_total_time="$secs" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "${opts[@]}" "$corpus" "${extra[@]}"
done
