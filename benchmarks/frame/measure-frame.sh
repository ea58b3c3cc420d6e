#!/usr/bin/env bash
# The whole frame of the release program on technologymap, the player fighting 12 fighters, on the
# machine's GL (Mesa's software renderer under Xvfb): benchmarks/frame/measure-frame.sh [seconds]
# The level is the demo level with its fighter group grown from 4 to 12 (8 more spawn nodes of
# group b, compiled into a sandbox's Data); the player is placed in the group's spawn trigger and
# punches and kicks for the given time (default 30 s). Prints the frame and fixed-step times (mean,
# 99th percentile), the peak memory (VmHWM) and the time from the start to the first frame, from
# the engine's frame times (VANDREL_FRAME_TIMES).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
bin=build/release/bin
for f in vandrel game.so libplatform.so levelcompiler Data data; do
  [ -e "$bin/$f" ] || { echo "measure-frame: $bin/$f is missing (scripts/build.sh release)" >&2; exit 2; }
done
out=build/measure-frame
rm -rf "$out"
mkdir -p "$out/bin/Data/maps" "$out/session" "$out/elsewhere"
out=$(cd "$out" && pwd)
for f in vandrel game.so libplatform.so data; do ln -s "$(pwd)/$bin/$f" "$out/bin/$f"; done
# A copy of the data (the file system does not follow links to folders), the level replaced.
rm -rf "$out/bin/Data"
cp -r "$bin/Data" "$out/bin/Data"
{
  cat content/maps/technologymap.map
  kinds=(MixedFighter StrongKicker StrongPuncher LightKicker)
  for i in 0 1 2 3 4 5 6 7; do
    printf '{\n"classname" "spawnnode"\n"origin" "%d %d 40"\n"group" "b"\n"spawntype" "0"\n"enemytype" "%s"\n}\n' \
      $((1200 + 100 * (i % 4))) $((1120 + 140 * (i / 4))) "${kinds[i % 4]}"
  done
} >"$out/technologymap.map"
"$bin/levelcompiler" "$out/technologymap.map" "$out/bin/Data/maps/technologymap.bsp" >/dev/null
printf '[Graphics]\nWindowed=1\nWidth=1024\nHeight=768\nBpp=32\n' >"$out/bin/vandrel.ini"

xvfb_pid=
game_pid=
cleanup() {
  for pid in $game_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
mkfifo "$out/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r number <"$out/display"
export DISPLAY=":$number"

started=$(date +%s%6N)
(
  cd "$out/elsewhere"
  export XDG_RUNTIME_DIR=$out/session VANDREL_INSTANCE_SCOPE=measure-$$ CI=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
  export VANDREL_FRAME_TIMES=$out/frames.txt
  exec "$out/bin/vandrel" /map technologymap >"$out/output.txt" 2>&1
) &
game_pid=$!
log=$out/bin/vandrel.log
wait_for() {
  local end=$((SECONDS + $1)); shift
  until "$@"; do
    kill -0 "$game_pid" 2>/dev/null || { echo "measure-frame: the program ended" >&2; exit 1; }
    [ $SECONDS -lt $end ] || { echo "measure-frame: timed out waiting for $*" >&2; exit 1; }
    sleep 0.2
  done
}
x() { xdotool "$@" >/dev/null 2>&1 || true; }
hold() { x keydown "$1"; sleep "$2"; x keyup "$1"; }
window=
found() { window=$(xdotool search --onlyvisible --pid "$game_pid" --name '^Vandrel$' 2>/dev/null | head -1); [ -n "$window" ]; }
sized() { [ "$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/ *Geometry: //p')" = "$1" ]; }
logged() { grep -q "$1" "$log" 2>/dev/null; }
focus() { x windowfocus --sync "$window"; }
console() { focus; hold grave 0.1; x type --delay 20 -- "$1"; hold Return 0.1; hold grave 0.1; }

wait_for 120 logged "game loaded"
wait_for 60 found
wait_for 120 sized 800x600
focus
hold Escape 0.1
wait_for 120 sized 1024x768
console "setpos 1216 960 40"
wait_for 60 logged "setpos"
# Fight: punches and kicks, turning now and then.
mark=$(($(tail -1 "$out/frames.txt" | cut -d' ' -f1)))
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ]; do
  focus
  for b in 1 1 3 1 3; do x mousedown $b; sleep 0.08; x mouseup $b; sleep 0.05; done
  x mousemove_relative -- 60 0
done
peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$game_pid/status")
fighters=$(grep -c "spawn" "$log" || true)
console "quit"
wait "$game_pid" || true
game_pid=

first=$(sed -n 's/^first_frame //p' "$out/frames.txt")
awk -v from="$mark" -v started="$started" -v first="$first" -v peak="$peak" '
  NF == 4 && $1 >= from { frames[n++] = $2; if ($3 > 0) { steps[m++] = $4 / $3; stepsum += $4; stepcount += $3 } framesum += $2 }
  function p99(a, k,   i, j, t) {
    for (i = 1; i < k; i++) { t = a[i]; for (j = i - 1; j >= 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return a[int(k * 0.99)]
  }
  END {
    printf "frames measured: %d\n", n
    printf "frame: mean %.2f ms, p99 %.2f ms\n", framesum / n / 1000, p99(frames, n) / 1000
    printf "fixed step: mean %.3f ms, p99 (of a frame'\''s mean step) %.3f ms, %d steps\n", stepsum / stepcount / 1000, p99(steps, m) / 1000, stepcount
    printf "peak memory (VmHWM): %.1f MiB\n", peak / 1024
    printf "start to first frame: %.3f s\n", (first - started) / 1e6
  }' "$out/frames.txt"
