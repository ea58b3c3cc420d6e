#!/usr/bin/env bash
# Instructions per box trace, per level and category, counted by callgrind over the trace
# benchmark's fixed trace sets, beside the first version of the trace on the same sets:
# benchmarks/world/trace_instructions.sh [build dir]
set -euo pipefail
build=${1:-build/release}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.out" \
  "$build/benchmarks/bench_world" --instructions >/dev/null 2>"$out/log"
printf '%-54s %14s\n' "level/category" "instr/trace"
for f in $(ls -v "$out"/cg.out.*); do
  name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  [ "$name" = "skip" ] && continue
  total=$(sed -n 's/^totals: //p' "$f")
  count=${name##*/}
  awk -v n="${name%/*}" -v t="$total" -v c="$count" 'BEGIN { printf "%-54s %14.0f\n", n, t / c }'
done
