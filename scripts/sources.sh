#!/usr/bin/env bash
# Fetches Debian source packages into a folder (the versions the machine's own binary packages
# come from), adding a deb-src entry that mirrors the machine's sources where there is none.
# Packages already unpacked there are not fetched again.
#
#   scripts/sources.sh DIR PACKAGE...      (PACKAGE as `apt-get source` takes it)
set -euo pipefail
dir=$1; shift
mkdir -p "$dir"
wanted=()
for pkg in "$@"; do
  # apt-get source unpacks PACKAGE_VERSION.dsc into PACKAGE-UPSTREAMVERSION/.
  ls -d "$dir/$pkg"-[0-9]*/ >/dev/null 2>&1 || wanted+=("$pkg")
done
[ ${#wanted[@]} -eq 0 ] && exit 0
if ! apt-get source --print-uris -qq "${wanted[0]}" >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    # Same URIs, suites and key as the binary entries, as source entries.
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee /etc/apt/sources.list.d/sitecrew-src.sources >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $SUDO tee /etc/apt/sources.list.d/sitecrew-src.list >/dev/null
  fi
  $SUDO apt-get update -q >/dev/null
fi
(cd "$dir" && apt-get source -q "${wanted[@]}" >/dev/null 2>&1) || {
  echo "sources: apt-get source ${wanted[*]} failed (is a deb-src entry reachable?)" >&2; exit 1; }
