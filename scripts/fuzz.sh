#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz) and runs each for a while: scripts/fuzz.sh [seconds [target...]]
# With FUZZ_RUNS=N each target runs N inputs from the fixed seed FUZZ_SEED (default 1) in place of
# a time: the same inputs on every machine, as a test run needs.
# Seeds come from fuzz/corpus, the repository's text files and the demo content of the release build
# (build/release/bin/Data) when it is there; what a run finds new is kept in build/fuzz/corpus.
# A crash, leak or sanitizer report fails the run; its input is left in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
shift || true
scripts/build.sh fuzz
out=build/fuzz
data=build/release/bin/Data

# seed TARGET FILE-OR-FOLDER...: the seeds of one target, those that exist.
seed() {
  local target=$1
  shift
  mkdir -p "$out/seeds/$target"
  for f in "$@"; do
    if [ -d "$f" ]; then
      find "$f" -maxdepth 1 -type f -size -256k -exec cp {} "$out/seeds/$target/" \;
    elif [ -f "$f" ]; then
      cp "$f" "$out/seeds/$target/"
    fi
  done
}
rm -rf "$out/seeds"
for d in fuzz/corpus/*/; do seed "$(basename "$d")" "$d"; done
seed bsp_level "$data/maps"
seed profile_file input.ini content/combat/*.ini
seed combat_data content/combat/*.ini
seed input_ini input.ini
seed map_file content/maps/*.map
seed effect_file content/shaders/*.fx
seed picture_decode "$data/pics" "$data/env" "$data/textures"
seed texture_file fuzz/corpus/picture_decode "$data/pics" "$data/env" "$data/textures" "$data/textures/base"
seed wal_file "$data"/textures/base/*.wal
seed font_file "$data/fonts"
seed x_hierarchy fuzz/corpus/x_model
seed scene_level "$data/maps"
seed engine_model fuzz/corpus/x_model fuzz/corpus/x_hierarchy

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$out"/fuzz/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi
if [ -n "${FUZZ_RUNS:-}" ]; then
  limit=(-runs="$FUZZ_RUNS" -seed="${FUZZ_SEED:-1}")
else
  limit=(-max_total_time="$seconds")
fi
mkdir -p "$out/artifacts" "$out/logs"
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/seeds/$t"
  log="$out/logs/$t.log"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     "$out/fuzz/fuzz_$t" "${limit[@]}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" "$out/seeds/$t" >"$log" 2>&1; then
    echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') executions, no finding"
  else
    echo "fuzz $t: FAILED (log $log)"
    grep -A30 -m1 -E '^==[0-9]+==ERROR|runtime error|deadly signal|out-of-memory|timeout' "$log" || tail -30 "$log"
    failed=1
  fi
done
exit $failed
