#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
secs=${1:-60}

cmake -S . -B build-fuzz -G Ninja -DTLRX_FUZZ=ON -DTLRX_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$(nproc)"

# New inputs go to the first corpus folder (fuzz/corpus/<name>, not in git);
# the committed seeds in fuzz/seeds/<name> and a dictionary fuzz/<name>.dict
# are used when present. Crash inputs are kept in build-fuzz/artifacts/<name>.
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=fuzz/corpus/$name
  artifacts=build-fuzz/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  extra=()
  [ -d "fuzz/seeds/$name" ] && extra+=("fuzz/seeds/$name")
  opts=()
  [ -f "fuzz/$name.dict" ] && opts+=(-dict="fuzz/$name.dict")
  echo "== $name for ${secs}s"
  "$target" -max_total_time="$secs" -max_len=4096 -artifact_prefix="$artifacts/" \
    "${opts[@]}" "$corpus" "${extra[@]}"
done
