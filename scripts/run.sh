#!/usr/bin/env bash
# Builds Tellurix and runs it on the built-in demo host, which plays the host
# device on a pseudo-terminal. Extra arguments go to the demo host
# (scripts/run.sh --help lists them).
#   --real   run the program alone, on the port of your own settings
#            (~/.config/tellurix, or $TLRX_WINDIR), with a real host device
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh

real=0
args=()
for a in "$@"; do
  if [ "$a" = "--real" ]; then real=1; else args+=("$a"); fi
done

cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"

if [ "$real" = 1 ]; then
  exec build/tty/tellurix
fi
exec build/tools/demo/demo-host --program build/tty/tellurix "${args[@]+"${args[@]}"}"
