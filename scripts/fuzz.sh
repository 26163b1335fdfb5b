#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
secs=${1:-60}

cmake -S . -B build-fuzz -G Ninja -DTLRX_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$(nproc)"

for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=fuzz/corpus/$name
  mkdir -p "$corpus"
  work=$(mktemp -d)
  echo "== $name for ${secs}s"
  "$target" -max_total_time="$secs" -max_len=4096 -artifact_prefix="$work/" "$work" "$corpus"
  rm -rf "$work"
done
