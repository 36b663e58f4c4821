#!/usr/bin/env bash
# Bullet's source from Debian's package, patched so that its sin, atan2, pow ... are the game's
# portable ones (scripts/patches/bullet-portable-math.patch), into OUT (default build/src/bullet).
# Every build compiles it with the same flags (cmake/Bullet.cmake): the desktop builds and the
# browser build step the same world bit for bit. A second run with the same script and patch
# does nothing.
#
#   scripts/bullet-src.sh [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/src/bullet}")
patch="$root/scripts/patches/bullet-portable-math.patch"
stamp="$out/.sitecrew-done"
hash=$(cat "$0" "$patch" | sha256sum | cut -c1-16)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ]; then exit 0; fi
packages="$(dirname "$out")/debian"
"$root/scripts/sources.sh" "$packages" bullet
pristine=$(ls -d "$packages"/bullet-3.*/ | head -1)
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cp -a "$pristine/src" "$out.tmp/src"
cp "$pristine/LICENSE.txt" "$out.tmp/" 2>/dev/null || true
patch -s -p1 -d "$out.tmp" <"$patch" || { echo "bullet-src: the patch does not apply to $pristine" >&2; exit 1; }
rm -rf "$out"
mv "$out.tmp" "$out"
echo "$hash" >"$stamp"
echo "bullet-src: Bullet's source is in $out"
