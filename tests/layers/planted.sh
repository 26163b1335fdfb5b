#!/usr/bin/env bash
# Builds a three-file platform in a folder of its own (a base file, a window
# file that uses it, as the table allows) and runs the layer check on it
# clean, then with an upward include planted in base, then with an upward
# call planted in base: the first must pass, each plant must fail and be
# named by its line or its symbol.
# Usage: planted.sh PYTHON CHECK_LAYERS CXX
set -euo pipefail
python=$1 check=$2 cxx=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

write() {   # path, then the file's text on standard input
  mkdir -p "$(dirname "$tmp/src/$1")"
  cat > "$tmp/src/$1"
}

write platform/base/clock.h <<'SRC'
int base_ticks();
SRC
write platform/base/clock.cpp <<'SRC'
#include "platform/base/clock.h"
int base_ticks() { return 1; }
SRC
write platform/window/windows_core.h <<'SRC'
int window_count();
SRC
write platform/window/windows_core.cpp <<'SRC'
#include "platform/base/clock.h"
#include "platform/window/windows_core.h"
int window_count() { return base_ticks(); }
SRC

# The objects where a CMake build of the platform keeps them.
compile() {
  local obj=$tmp/build/platform/CMakeFiles/platform.dir/${1#platform/}.o
  mkdir -p "$(dirname "$obj")"
  "$cxx" -std=c++20 -c -I "$tmp/src" "$tmp/src/$1" -o "$obj"
}

run() {   # expected exit status, then what the output must name
  local want=$1 status=0
  shift
  "$python" "$check" "$tmp/build" --source "$tmp/src" > "$tmp/out" 2>&1 || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: exit $status, not $want:" >&2
    cat "$tmp/out" >&2
    exit 1
  fi
  for said in "$@"; do
    if ! grep -qF -- "$said" "$tmp/out"; then
      echo "FAIL: the output does not name: $said" >&2
      cat "$tmp/out" >&2
      exit 1
    fi
  done
}

compile platform/base/clock.cpp
compile platform/window/windows_core.cpp
run 0 "every include and every symbol between areas follows the table"

# An upward include: base may use nothing of window.
write platform/base/clock.cpp <<'SRC'
#include "platform/base/clock.h"
#include "platform/window/windows_core.h"
int base_ticks() { return 1; }
SRC
compile platform/base/clock.cpp
run 1 "platform/base/clock.cpp:2: base may not include platform/window/windows_core.h (window)"

# An upward call through a declaration of its own, which no include shows.
write platform/base/clock.cpp <<'SRC'
#include "platform/base/clock.h"
int window_count();
int base_ticks() { return window_count() > 0 ? 1 : 0; }
SRC
compile platform/base/clock.cpp
run 1 "platform/base/clock.cpp: base may not call window_count() (platform/window/windows_core.cpp, window)"
echo "layers.planted: the clean tree passes; the planted include and call are named"
