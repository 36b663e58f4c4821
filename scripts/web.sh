#!/usr/bin/env bash
# Builds the browser build into build/web: installs what is missing on a Debian 12 machine
# (emscripten, Chromium for the browser tests, node, ImageMagick for the icons), builds the
# libraries from Debian's sources (cached in build/weblibs; Bullet's source in build/src), the test driver from npm (npm ci,
# tests/web), and the game with the web preset.
#   scripts/web.sh [--quiet]
set -euo pipefail
cd "$(dirname "$0")/.."
quiet=false
[ "${1:-}" = "--quiet" ] && quiet=true

need=(emscripten chromium nodejs npm imagemagick fonts-dejavu-core libglm-dev nlohmann-json3-dev libstb-dev libtinygltf-dev dpkg-dev python3-fonttools)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from elsewhere than Debian's packages; what counts is that they run.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs/}"); missing=("${missing[@]/npm/}")
fi
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | grep . || true)
if [ ${#missing[@]} -gt 0 ]; then
  echo "web: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q >/dev/null
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

export NODE_PATH=/usr/share/nodejs
scripts/web-libs.sh build/weblibs
scripts/bullet-src.sh
# The browser test's driver, exactly as locked.
if [ ! -f tests/web/node_modules/.package-lock.json ] ||
   [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset web && cmake --build --preset web -j "${SC_JOBS:-$(nproc)}"; } >"$log" 2>&1; then
  cat "$log"
  echo "web: the build failed" >&2
  exit 1
fi
$quiet || echo "web: the page is in build/web"
