#!/usr/bin/env bash
# Builds Tellurix and runs it. Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
if [ ! -x build/tty/tellurix ]; then
  echo "The program is not built yet: only the libraries and tests exist so far." >&2
  exit 0
fi
exec build/tty/tellurix "$@"
