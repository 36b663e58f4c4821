#!/usr/bin/env bash
# Process start to the first menu frame, the game against a bare SDL2 + OpenGL program, in one
# virtual display, alternating runs so both share the machine's load. Each run draws one frame
# and exits; the figures are medians of wall time (ms) and their ratio.
#   bench/window/startup.sh [RUNS]        (after a release build; from the worktree root)
set -euo pipefail
runs=${1:-15}
root=$(cd "$(dirname "$0")/../.." && pwd)
game=$root/build/release/app/sitecrew
bare=$root/build/release/bench/bench_bare_window
for p in "$game" "$bare"; do [[ -x $p ]] || { echo "startup.sh: build first: missing $p" >&2; exit 1; }; done
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash -c '
  game=$1; bare=$2; data=$3; runs=$4
  ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }
  "$game" --data-dir "$data" --frames 1 >/dev/null 2>&1 || true  # the first run makes the data folder
  for ((i = 0; i < runs; i++)); do
    echo "game $(ms "$game" --data-dir "$data" --frames 1)"
    echo "bare $(ms "$bare")"
  done' _ "$game" "$bare" "$data" "$runs" | python3 -c '
import sys, statistics
t = {"game": [], "bare": []}
for line in sys.stdin:
    k, v = line.split()
    t[k].append(int(v))
g, b = statistics.median(t["game"]), statistics.median(t["bare"])
n = len(t["game"])
print(f"start to first menu frame: game {g:.0f} ms, bare SDL2+GL {b:.0f} ms, ratio {g / b:.2f} ({n} runs each)")
print("game runs:", t["game"])
print("bare runs:", t["bare"])'
