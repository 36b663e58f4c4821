#!/usr/bin/env bash
# How far apart the quality levels look: the same frame of a level drawn at each quality, and the
# share of pixels each step up changes (ImageMagick's compare, 5% fuzz, absolute error count).
#
#   bench/quality-steps.sh [--level N] [--frames N] [--size WxH] [--out DIR] [--min PERCENT]
#
# Run from the source root after a release build, on a display (xvfb-run -a bench/quality-steps.sh
# on a machine without one). Prints one line a step; exits 1 when a step changes fewer pixels
# than --min percent (default 10). The pictures stay in --out (default a temporary folder).
set -u
level=2; frames=120; size=844x390; out=""; min=10
while [ $# -gt 0 ]; do
  case $1 in
    --level) level=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --min) min=$2; shift 2 ;;
    *) echo "quality-steps: unknown option $1" >&2; exit 2 ;;
  esac
done
demo=${SITECREW_DEMO:-build/release/client/sitecrew-demo}
[ -x "$demo" ] || { echo "quality-steps: no $demo (build the release preset, or set SITECREW_DEMO)" >&2; exit 2; }
command -v compare >/dev/null || { echo "quality-steps: ImageMagick's compare is missing (apt-get install imagemagick)" >&2; exit 2; }
[ -n "$out" ] || out=$(mktemp -d)
mkdir -p "$out"
for q in 0 1 2 3 4 5; do
  "$demo" --quality $q --scene City_Scene --level "$level" --frames "$frames" --size "$size" \
    --screenshot "$out/quality$q.png" >"$out/quality$q.log" 2>&1 ||
    { echo "quality-steps: the run at quality $q failed, see $out/quality$q.log" >&2; exit 2; }
done
w=${size%x*}; h=${size#*x}; total=$((w * h)); status=0
echo "level $level, frame $frames, ${size}: pixels changed by each step (5% fuzz), at least $min% wanted"
for q in 1 2 3 4 5; do
  # compare prints the count on stderr and exits 1 when the pictures differ.
  n=$(compare -fuzz 5% -metric AE "$out/quality$((q - 1)).png" "$out/quality$q.png" null: 2>&1 >/dev/null)
  n=${n%% *}
  pct=$(awk -v n="$n" -v t="$total" 'BEGIN { printf "%.1f", 100 * n / t }')
  ok=$(awk -v p="$pct" -v m="$min" 'BEGIN { print (p >= m) ? "ok" : "TOO CLOSE" }')
  [ "$ok" = ok ] || status=1
  printf "  %d -> %d  %8s pixels  %5s%%  %s\n" $((q - 1)) $q "$n" "$pct" "$ok"
done
echo "pictures: $out"
exit $status
