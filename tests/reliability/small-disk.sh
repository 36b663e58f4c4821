#!/usr/bin/env bash
# The game on a real, tiny tmpfs data folder: first full to the last byte, then read-only. It must
# start, play with what is stored, say once that progress cannot be saved, and leave the stored
# file as it was. Needs a mount namespace (unshare); exits 77 (skipped) where that is not allowed.
# Usage: small-disk.sh SITECREW
set -uo pipefail
game=$(realpath "$1")
if [[ "${SC_IN_NAMESPACE:-}" != 1 ]]; then
  if ! unshare --user --map-root-user --mount true 2>/dev/null && ! unshare --mount true 2>/dev/null; then
    echo "skipped: no mount namespace here"
    exit 77
  fi
  opts=(--mount)
  unshare --user --map-root-user --mount true 2>/dev/null && opts=(--user --map-root-user --mount)
  SC_IN_NAMESPACE=1 exec unshare "${opts[@]}" "$0" "$@"
fi

work=$(mktemp -d)
trap 'umount "$work/mnt" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/mnt"
if ! mount -t tmpfs -o size=256k tmpfs "$work/mnt" 2>/dev/null; then
  echo "skipped: mounting a tmpfs is not allowed here"
  exit 77
fi
data="$work/mnt/data"
mkdir -p "$data"
fail() { echo "FAIL: $*"; exit 1; }

printf 'set pref jeepLevelCompleted 9\nset pref Controls Tilt\nwait 0.1\n' > "$work/store.scn"
"$game" --headless --script "$work/store.scn" --data-dir "$data" > /dev/null || fail "could not store progress"
before=$(cat "$data/prefs.json")
[[ "$before" == *jeepLevelCompleted* ]] || fail "nothing stored"

printf 'expect pref jeepLevelCompleted == 9\nwait 0.5\nexpect scene MainMenu\nset pref Level 3\nset pref jeepLevelCompleted 10\nwait 0.2\n' \
  > "$work/play.scn"
play() {  # $1: what the disk is
  local err
  err=$("$game" --headless --script "$work/play.scn" --data-dir "$data" 2>&1 > /dev/null)
  local status=$?
  [[ $status == 0 ]] || fail "$1: exit $status: $err"
  [[ $(grep -c . <<< "$err") == 1 && "$err" == *"progress cannot be saved"* ]] || fail "$1: expected one line, got: $err"
  [[ "$(cat "$data/prefs.json")" == "$before" ]] || fail "$1: prefs.json changed"
  echo "$1: started, played, said: $err"
}

# Full: fill every last block (dd stops at ENOSPC).
dd if=/dev/zero of="$work/mnt/fill" bs=4k 2>/dev/null
dd if=/dev/zero of="$work/mnt/fill2" bs=1 2>/dev/null
play "full disk"
rm -f "$work/mnt/fill" "$work/mnt/fill2"

mount -o remount,ro "$work/mnt" || fail "cannot remount read-only"
play "read-only disk"
echo "ok"
