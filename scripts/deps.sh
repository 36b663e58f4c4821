#!/usr/bin/env bash
# Installs the Debian packages the build needs; quiet and quick when they are all there.
set -euo pipefail
need=(build-essential cmake ninja-build pkg-config git
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      libbullet-dev nlohmann-json3-dev libglm-dev libstb-dev
      libsdl2-dev libsdl2-mixer-dev libepoxy-dev libimgui-dev fonts-dejavu-core libtinygltf-dev
      xvfb xauth libgl1-mesa-dri)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q >/dev/null
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
