#!/usr/bin/env bash
# Where tellurix-render's picture goes, and what a failure leaves: a FIFO
# and /dev/stdout get the same bytes as a file; /dev/full and a full disk
# give exit 3 with the system's reason, and on the full disk the picture
# that was there stays byte for byte, with nothing left beside it. The full
# disk is a 64k tmpfs in a mount namespace of this test's own, so nothing
# stays mounted if the test dies.
# Usage: render_output_test.sh RENDER_TOOL CAPTURE
# Exit 77 (skipped) where no mount namespace can be made (not root).
set -euo pipefail
render=$1
capture=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
readonly kCannotWrite=3
readonly kFullDiskSize=64k

# Runs the tool; its status in $status and standard error in $err.
run() {
  set +e
  "$render" "$@" 2> "$work/err"
  status=$?
  set -e
  err=$(cat "$work/err")
}

expect_refused() {   # OUT REASON ARGS...
  local out=$1 reason=$2
  shift 2
  run "$@" "$capture" "$out"
  [ "$status" = "$kCannotWrite" ] || fail "$out: exit $status, not $kCannotWrite ($err)"
  [ "$err" = "tellurix-render: $out: $reason" ] || fail "$out: said '$err', not '$reason'"
}

# The full disk, inside the namespace: the reference picture replaced by a
# larger one, and a new file.
if [ "${1:-}" = --full-disk ]; then
  work=$2 render=$3 capture=$4
  disk=$work/full
  mkdir "$disk"
  mount -t tmpfs -o size=$kFullDiskSize tmpfs "$disk"
  cp "$work/ref.png" "$disk/ref.png"
  dd if=/dev/zero of="$disk/filler" bs=1k count=1000 2> /dev/null || true   # until it is full
  listing=$(ls -A "$disk")
  expect_refused "$disk/ref.png" "No space left on device" --size 1280x960
  cmp -s "$work/ref.png" "$disk/ref.png" || fail "the picture that was there was changed"
  expect_refused "$disk/new.png" "No space left on device"
  [ "$(ls -A "$disk")" = "$listing" ] || fail "left beside the picture: $(ls -A "$disk")"
  echo "full disk: exit 3, the old picture kept"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/xdg   # Qt's note about a missing one is not the tool's
mkdir -m 0700 "$XDG_RUNTIME_DIR"

run "$capture" "$work/ref.png"
[ "$status" = 0 ] && [ -s "$work/ref.png" ] || fail "the reference picture: exit $status ($err)"

# A FIFO is written where it is, and stays a FIFO.
mkfifo "$work/fifo"
cat "$work/fifo" > "$work/from_fifo" &
reader=$!
run "$capture" "$work/fifo"
wait "$reader"
[ "$status" = 0 ] || fail "into a FIFO: exit $status ($err)"
[ -p "$work/fifo" ] || fail "the FIFO was replaced"
cmp -s "$work/ref.png" "$work/from_fifo" || fail "the FIFO got other bytes"

# /dev/stdout into a file and into a pipe.
run "$capture" /dev/stdout > "$work/from_stdout"
[ "$status" = 0 ] || fail "into /dev/stdout: exit $status ($err)"
cmp -s "$work/ref.png" "$work/from_stdout" || fail "/dev/stdout into a file got other bytes"
"$render" "$capture" /dev/stdout 2> /dev/null | cat > "$work/from_pipe"
cmp -s "$work/ref.png" "$work/from_pipe" || fail "/dev/stdout into a pipe got other bytes"

expect_refused /dev/full "No space left on device"
echo "FIFO, /dev/stdout: the same picture; /dev/full: exit 3"

if [ "$(id -u)" != 0 ] || ! unshare -m true 2> /dev/null; then
  echo "SKIP: no mount namespace for the full disk (needs root)"
  exit 77
fi
unshare -m bash "$0" --full-disk "$work" "$render" "$capture"
