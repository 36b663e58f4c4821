#!/usr/bin/env bash
# Installs the Debian packages the build needs and fetches Bullet's source; quiet and quick when
# they are all there.
set -euo pipefail
need=(build-essential cmake ninja-build pkg-config git dpkg-dev
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      nlohmann-json3-dev libglm-dev libstb-dev
      libsdl2-dev libsdl2-mixer-dev libepoxy-dev libimgui-dev fonts-dejavu-core libtinygltf-dev
      xvfb xauth libgl1-mesa-dri python3 clang-14 libclang-rt-14-dev clang-format-14)
# The glTF validator the model check runs (npm, pinned by tools/gltf-check/package-lock.json).
gltf_check="$(dirname "$0")/../tools/gltf-check"
if command -v npm >/dev/null && [ ! -d "$gltf_check/node_modules/gltf-validator" ]; then
  (cd "$gltf_check" && npm ci --no-audit --no-fund --silent) ||
    echo "deps: the glTF validator could not be installed; the model check will be skipped" >&2
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q >/dev/null
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi
# Bullet is built from Debian's source by every build (cmake/Bullet.cmake), the same way on the
# desktop and in the browser; its source is fetched once into build/src.
"$(dirname "$0")/bullet-src.sh"
