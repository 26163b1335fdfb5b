#!/usr/bin/env bash
# Lists the tracked .cpp and .h files that clang-format (with .clang-format)
# would change, each with how many of its lines, and exits non-zero when
# there is one. Changes nothing. Usage: scripts/format-check.sh [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "format-check.sh: clang-format not found (apt-get install clang-format)" >&2
  exit 2
fi
export format

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

# One line per file that is not formatted: its path and its lines that
# would change.
report=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 8 sh -c '
  for f; do
    if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then
      n=$("$format" "$f" | diff "$f" - | grep -c "^<" || true)
      echo "$f $n"
    fi
  done' sh | sort)

if [ -z "$report" ]; then
  echo "${#files[@]} files, all formatted"
  exit 0
fi
echo "$report" | awk '{ print $1 " (" $2 " lines)" }'
echo "$report" | awk -v all="${#files[@]}" \
  '{ n++; l += $2 } END { print n " of " all " files not formatted, " l " lines would change" }'
exit 1
