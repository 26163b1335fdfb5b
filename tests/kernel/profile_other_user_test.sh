#!/usr/bin/env bash
# TLRX.INI as a user other than root sees it, where file and folder modes
# count (root ignores them): a copy of a one-setting writer, run as nobody.
# - a writable file in a read-only folder is written in place;
# - a read-only file in a writable folder is left alone, with the one
#   "cannot be written" line and its reason, and so is another user's file;
# - the same in-place write on a full disk (a 64k tmpfs in a mount
#   namespace of the test's own) fails with the file as it was.
# Usage: profile_other_user_test.sh PROFILE_WRITE_TOOL
# Exit 77 (skipped) when not root, or without nobody, runuser or unshare.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
readonly kSection="Brenmark Tellurix"
readonly kBefore=$'[Brenmark Tellurix]\nPort=2\n'
readonly kAfter=$'[Brenmark Tellurix]\nPort=3\n'
readonly kFullDiskSize=64k
readonly kPage=4096   # a tmpfs file takes its room a page at a time

# Writes Port=VALUE into FOLDER/TLRX.INI as nobody; status in $status,
# standard error in $err.
write_as_nobody() {   # FOLDER VALUE
  set +e
  runuser -u nobody -- env TLRX_WINDIR="$1" "$tool" "$kSection" Port "$2" TLRX.INI 2> "$work/err"
  status=$?
  set -e
  err=$(cat "$work/err")
}

# FOLDER/TLRX.INI holds CONTENT, with the inode INODE (or any, for "").
expect_file() {   # FOLDER CONTENT INODE WHAT
  local file=$1/TLRX.INI
  [ "$(cat "$file"; echo x)" = "${2}x" ] || fail "$4: the file holds '$(cat "$file")'"
  [ -z "$3" ] || [ "$(stat -c %i "$file")" = "$3" ] || fail "$4: the file was replaced"
  [ "$(ls -A "$1")" = TLRX.INI ] || fail "$4: left in the folder: $(ls -A "$1")"
}

expect_refused() {   # FOLDER REASON WHAT
  [ "$status" = 1 ] || fail "$3: exit $status, not 1"
  local want="tellurix: TLRX.INI ($1/TLRX.INI): cannot be written: $2; the setting is not saved"
  [ "$err" = "$want" ] || fail "$3: said '$err', not '$want'"
}

# A folder of root's (read-only to nobody) with a file nobody may write.
writable_file_in_read_only_folder() {   # FOLDER CONTENT
  mkdir -p "$1"
  chmod 0755 "$1"
  printf '%s' "$2" > "$1/TLRX.INI"
  chmod 0666 "$1/TLRX.INI"
}

if [ "${1:-}" = --full-disk ]; then
  work=$2 tool=$3
  disk=$work/full
  mkdir "$disk"
  mount -t tmpfs -o size=$kFullDiskSize tmpfs "$disk"
  folder=$disk/windows
  # A file just short of a page, so that the longer line needs a page more.
  padding=$(head -c $((kPage - ${#kBefore} - 3)) /dev/zero | tr '\0' ';')
  before=$kBefore$padding$'\n'
  writable_file_in_read_only_folder "$folder" "$before"
  inode=$(stat -c %i "$folder/TLRX.INI")
  dd if=/dev/zero of="$disk/filler" bs=1k count=1000 2> /dev/null || true   # until it is full
  write_as_nobody "$folder" 3333333333
  expect_refused "$folder" "No space left on device" "in place on a full disk"
  expect_file "$folder" "$before" "$inode" "in place on a full disk"
  echo "full disk: the file in a read-only folder kept as it was"
  exit 0
fi

tool=$1
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to run as another user"; exit 77; }
id nobody > /dev/null 2>&1 && command -v runuser > /dev/null ||
  { echo "SKIP: no user nobody or no runuser"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
install -m 0755 "$tool" "$work/profile-write-tool"   # where nobody can reach it
tool=$work/profile-write-tool

# A writable file in a read-only folder: written in place.
folder=$work/read-only-folder
writable_file_in_read_only_folder "$folder" "$kBefore"
inode=$(stat -c %i "$folder/TLRX.INI")
write_as_nobody "$folder" 3
[ "$status" = 0 ] && [ -z "$err" ] || fail "read-only folder: exit $status ($err)"
expect_file "$folder" "$kAfter" "$inode" "read-only folder"

# A read-only file, nobody's own, in nobody's folder: left alone.
folder=$work/read-only-file
mkdir "$folder"
printf '%s' "$kBefore" > "$folder/TLRX.INI"
chmod 0444 "$folder/TLRX.INI"
chown -R nobody "$folder"
write_as_nobody "$folder" 3
expect_refused "$folder" "Permission denied (the file is read-only)" "read-only file"
expect_file "$folder" "$kBefore" "" "read-only file"
[ "$(stat -c %a "$folder/TLRX.INI")" = 444 ] || fail "read-only file: its mode changed"

# Root's file, which nobody may not write, in nobody's folder: left alone.
folder=$work/another-users-file
mkdir "$folder"
chown nobody "$folder"
printf '%s' "$kBefore" > "$folder/TLRX.INI"
chmod 0644 "$folder/TLRX.INI"
write_as_nobody "$folder" 3
expect_refused "$folder" "Permission denied" "another user's file"
expect_file "$folder" "$kBefore" "" "another user's file"
[ "$(stat -c %U "$folder/TLRX.INI")" = root ] || fail "another user's file: it changed hands"
echo "read-only folder: written in place; read-only and other users' files: left alone"

unshare -m true 2> /dev/null || { echo "SKIP: no mount namespace for the full disk"; exit 77; }
unshare -m bash "$0" --full-disk "$work" "$tool"
