#!/usr/bin/env bash
# Fails when the program carries anything of the test hooks: the test
# library's namespace, a test mode, the message recorder, answer tables, or
# code from the files of platform/testing. The program must behave the same
# whether a test links it or a user runs it, so none of it may be linked in.
# Usage: scripts/check-test-symbols.sh BUILD_DIR
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: scripts/check-test-symbols.sh BUILD_DIR" >&2
  exit 2
fi
program="$1/tty/tellurix"
if [[ ! -f "$program" ]]; then
  echo "check-test-symbols: $program is missing; build it first" >&2
  exit 2
fi

# One pattern a line: what only the test hooks define.
patterns=(
  'tlrx_test::'
  'platform_testing'
  'platform_record_message'
  'platform_take_message_box_answer'
  'platform_take_dialog_script'
  'platform_answer_picture_menu'
  'platform_answer_save_dialog'
  'platform_picture_menus_shown'
  'g_testing'
  'testing[[:alnum:]_]*\.cpp'
  'comm_faults'
)
regex=$(IFS='|'; echo "${patterns[*]}")

symbols=$(nm -C "$program") || { echo "check-test-symbols: nm could not read $program" >&2; exit 2; }
found=$(grep -E -- "$regex" <<<"$symbols" || true)
if [[ -n "$found" ]]; then
  echo "check-test-symbols: $program holds test symbols:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-test-symbols: $program holds no test symbol"
