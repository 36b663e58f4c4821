#!/usr/bin/env bash
# Runs the fuzz targets of a `fuzz` build from their seeds (the shipped scene, prefab, asset and model
# files, the bots' scenarios, a few preferences files), each for SECONDS, and reports the
# executions done. New inputs that reach new code are kept in BUILD/fuzz/corpus/TARGET, so later
# runs go on from there; a crash leaves its input in BUILD/fuzz/crashes/ and fails the run.
#   fuzz/run.sh BUILD SECONDS [TARGET...]     (targets: scene_files gltf prefs scenario; default all)
#   fuzz/run.sh build/fuzz 3600               # an hour each
set -uo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
seconds=$2
shift 2
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(scene_files gltf prefs scenario)
export SC_ASSETS=${SC_ASSETS:-$src/assets}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in "${targets[@]}"; do
  seeds="$build/fuzz/seeds/$t"
  corpus="$build/fuzz/corpus/$t"
  # A smoke run (ctest) starts from the seeds alone, so it takes the same few seconds every time.
  [[ ${SC_FUZZ_SMOKE:-} == 1 ]] && corpus=$(mktemp -d)
  crashes="$build/fuzz/crashes"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus" "$crashes"
  extra=()
  case $t in
    # The scenes cut into small pieces: whole ones make every mutant half a megabyte.
    scene_files)
      cp "$src"/assets/assets.json "$seeds"/
      python3 "$src"/fuzz/split-scenes.py "$seeds" 8192 "$src"/assets/scenes/*.json "$src"/assets/prefabs/*.json
      extra=(-max_len=20480) ;;
    gltf) cp "$src"/assets/models/*.gltf "$seeds"/ ;;
    prefs) cp "$src"/fuzz/seeds/prefs/* "$seeds"/ ;;
    scenario) cp "$src"/assets/bots/*.scn "$seeds"/ ;;
    *) echo "fuzz: no target '$t'"; exit 2 ;;
  esac
  log="$build/fuzz/$t.log"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=20 -rss_limit_mb=4096 \
    "${extra[@]}" -artifact_prefix="$crashes/$t-" "$corpus" "$seeds" > "$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  echo "fuzz_$t: ${execs:-?} executions in ${seconds} s, corpus $(ls "$corpus" | wc -l) files, exit $rc"
  [[ ${SC_FUZZ_SMOKE:-} == 1 ]] && rm -rf "$corpus"
  if [[ $rc != 0 ]]; then
    tail -40 "$log"
    status=1
  fi
done
exit $status
