#!/usr/bin/env bash
# The whole frame of the release program on technologymap, the player fighting 12 fighters, on the
# machine's GL (Mesa's software renderer under Xvfb): benchmarks/frame/measure-frame.sh [seconds]
# The level is the demo level with its fighter group grown from 4 to 12 (8 more spawn nodes of
# group b, compiled into a sandbox's Data); the player is placed in the group's spawn trigger and
# punches and kicks for the given time (default 30 s). Prints the frame and fixed-step times (mean,
# 99th percentile), the peak memory (VmHWM) and the time from the start to the first frame, from
# the engine's frame times (VANDREL_FRAME_TIMES). Screenshots of the fight's start and middle stay
# in build/measure-frame (fight-start.png, fight-mid.png).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
bin=build/release/bin
for f in vandrel game.so libplatform.so levelcompiler Data data; do
  [ -e "$bin/$f" ] || { echo "measure-frame: $bin/$f is missing (scripts/build.sh release)" >&2; exit 2; }
done
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "measure-frame: $tool is needed" >&2; exit 2; }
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

log=$out/bin/vandrel.log
fail() {
  echo "measure-frame: $*" >&2
  tail -20 "$log" >&2 2>/dev/null || true
  exit 1
}
# shellcheck source=../../scripts/drive-program.sh
source scripts/drive-program.sh
trap 'stop_processes "$game_pid" "$xvfb_pid"' EXIT
start_display "$out"

started=$(date +%s%6N)
(
  cd "$out/elsewhere"
  export XDG_RUNTIME_DIR=$out/session VANDREL_INSTANCE_SCOPE=measure-$$ CI=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
  export VANDREL_FRAME_TIMES=$out/frames.txt
  exec "$out/bin/vandrel" /map technologymap >"$out/output.txt" 2>&1
) &
game_pid=$!

wait_for_window
wait_for_main_menu "$out/bin/Data"
focus
hold_until Escape "level's window (1024x768)" sized 1024x768
# Facing the fighters (north, along +y).
console "setpos 1216 960 40 90"
logged "^player at 1216 960 40 yaw 90" || fail "setpos did not place the player"
# Fight: punches and kicks; frames from here on are measured.
first=$(sed -n 's/^first_frame //p' "$out/frames.txt")
[ -n "$first" ] || fail "no first frame in $out/frames.txt"
mark=$(($(date +%s%6N) - first))
end=$((SECONDS + seconds))
shot_at=$((SECONDS + seconds / 2))
shots=start
while [ $SECONDS -lt $end ]; do
  focus
  for b in 1 1 3 1 3; do attack $b; done
  if [ "$shots" = start ] || { [ "$shots" = mid ] && [ $SECONDS -ge "$shot_at" ]; }; then
    import -window "$window" "$out/fight-$shots.png"
    [ "$shots" = start ] && shots=mid || shots=done
  fi
done
peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$game_pid/status")
quit_program
code=0
wait "$game_pid" || code=$?
[ "$code" -eq 0 ] || fail "the program ended with exit code $code"
game_pid=

count '^Hit: '
hits=$counted
count '^Hit: player'
on_fighters=$counted
count '^Fallen: fighter'
echo "moves entered: $attacks; hits: $hits (on fighters: $on_fighters); fallen: $counted; screenshots $out/fight-start.png, $out/fight-mid.png"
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
