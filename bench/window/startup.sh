#!/usr/bin/env bash
# Process start to the first menu frame, the game against a bare SDL2 + OpenGL program, in one
# virtual display, alternating runs so both share the machine's load. Each run is timed from its
# launch to its "first frame shown" line (the game's with --verbose), so what a program does on
# its way out is not counted; the figures are medians (ms) and their ratio.
#   bench/window/startup.sh [RUNS] [GAME]   (after a release build; from the worktree root)
set -euo pipefail
runs=${1:-15}
root=$(cd "$(dirname "$0")/../.." && pwd)
game=${2:-$root/build/release/app/sitecrew}
bare=$root/build/release/bench/bench_bare_window
for p in "$game" "$bare"; do [[ -x $p ]] || { echo "startup.sh: build first: missing $p" >&2; exit 1; }; done
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" python3 - "$game" "$bare" "$data" "$runs" <<'PY'
import statistics, subprocess, sys, time
game, bare, data, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def first_frame(cmd):
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    ms = None
    for line in p.stderr:
        if ms is None and "first frame shown" in line:
            ms = (time.monotonic() - t0) * 1000
    p.wait()
    return ms
game_cmd = [game, "--data-dir", data, "--frames", "1", "--verbose"]
first_frame(game_cmd)  # the first run makes the data folder
t = {"game": [], "bare": []}
for _ in range(runs):
    t["game"].append(first_frame(game_cmd))
    t["bare"].append(first_frame([bare]))
if None in t["game"] or None in t["bare"]:
    sys.exit("startup.sh: a run never showed its first frame")
g, b = statistics.median(t["game"]), statistics.median(t["bare"])
print(f"start to first menu frame: game {g:.0f} ms, bare SDL2+GL {b:.0f} ms, ratio {g / b:.2f} ({runs} runs each)")
print("game runs:", [round(x) for x in t["game"]])
print("bare runs:", [round(x) for x in t["bare"]])
PY
