#!/usr/bin/env bash
# Runs clang-tidy (with .clang-tidy) over the program's own sources, not the
# tests, and prints each finding once (a header's findings come once per
# file that includes it otherwise), then a count per check. Exits non-zero
# when there is a finding. Not part of CI: findings are read and judged.
# Usage: scripts/tidy.sh [FILE-REGEX]   (default: every product folder)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-tidy
folders='cgiin|cgiout|input|windraw|tty|platform|tools'
files=${1:-"/($folders)/"}

tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "tidy.sh: run-clang-tidy not found (apt-get install clang-tidy)" >&2
  exit 2
fi

# Only the compile commands are needed: nothing is built. clang, so that the
# flags are the ones clang-tidy understands.
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DTLRX_TESTS=OFF -DTLRX_BENCH=OFF >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$tidy" -quiet -j "$(nproc)" -p "$build" -header-filter="^$root/($folders)/" "$files" \
  2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' >"$out" || true

# Each finding with its notes and source lines, once.
awk -v root="$root/" '
  /^clang-tidy/ || /warnings? generated\.$/ || /^Suppressed / || /^Use -header-filter/ { keep = 0; next }
  /^\/.*: (warning|error): / { keep = !seen[$0]++; if (keep) n++ }
  keep { sub(root, ""); print }
  END { print "\n" n + 0 " findings" > "/dev/stderr" }
' "$out"
grep -oE '^/.*: (warning|error): .*\[[A-Za-z0-9.,-]+\]$' "$out" | sort -u |
  grep -oE '\[[A-Za-z0-9.,-]+\]$' | sort | uniq -c | sort -rn >&2 || true
! grep -qE '^/.*: (warning|error): ' "$out"
